#pragma once

#include <QVariant>

#include <optional>

// How the model hands core values to QML: an absent optional becomes null (not undefined, which
// QML would read as "no such property").
namespace QmlValue {

inline QVariant null()
{
    return QVariant::fromValue(nullptr);
}

template <class T> QVariant of(const std::optional<T>& value)
{
    return value ? QVariant::fromValue(*value) : null();
}

template <class T, class Convert> QVariant of(const std::optional<T>& value, Convert convert)
{
    return value ? QVariant::fromValue(convert(*value)) : null();
}

} // namespace QmlValue
