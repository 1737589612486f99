#pragma once

#include <QString>

#include <optional>
#include <span>

// Enumerations that are stored or shown carry a text raw value. Each such enumeration declares,
// beside itself, `QString toRaw(E)` and a specialization of `fromRaw<E>` (absent for a text that
// is none of its raw values); enumerations whose cases are listed also specialize `allCases<E>`.
template <class E> std::optional<E> fromRaw(const QString& raw);
template <class E> std::span<const E> allCases();

// The case of `E` whose raw value is `raw`: the usual body of a `fromRaw<E>` specialization.
template <class E> std::optional<E> caseWithRawValue(const QString& raw)
{
    for (const E value : allCases<E>())
        if (toRaw(value) == raw)
            return value;
    return std::nullopt;
}
