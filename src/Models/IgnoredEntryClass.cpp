#include "Models/IgnoredEntryClass.h"

#include <array>

template <> std::span<const IgnoredEntryClass> allCases<IgnoredEntryClass>()
{
    using enum IgnoredEntryClass;
    static constexpr std::array cases{rebuildable, sensitive, unknown};
    return cases;
}

QString toRaw(IgnoredEntryClass entryClass)
{
    switch (entryClass) {
    case IgnoredEntryClass::rebuildable: return QStringLiteral("rebuildable");
    case IgnoredEntryClass::sensitive: return QStringLiteral("sensitive");
    case IgnoredEntryClass::unknown: return QStringLiteral("unknown");
    }
    return {};
}

template <> std::optional<IgnoredEntryClass> fromRaw<IgnoredEntryClass>(const QString& raw)
{
    return caseWithRawValue<IgnoredEntryClass>(raw);
}

QString title(IgnoredEntryClass entryClass)
{
    switch (entryClass) {
    case IgnoredEntryClass::rebuildable: return QStringLiteral("Rebuildable");
    case IgnoredEntryClass::sensitive: return QStringLiteral("Sensitive");
    case IgnoredEntryClass::unknown: return QStringLiteral("Unknown");
    }
    return {};
}
