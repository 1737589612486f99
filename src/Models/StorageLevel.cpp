#include "Models/StorageLevel.h"

#include <array>

QString toRaw(StorageLevel level)
{
    switch (level) {
    case StorageLevel::normal: return QStringLiteral("normal");
    case StorageLevel::warning: return QStringLiteral("warning");
    case StorageLevel::critical: return QStringLiteral("critical");
    }
    return {};
}

template <> std::optional<StorageLevel> fromRaw<StorageLevel>(const QString& raw)
{
    for (const auto level : {StorageLevel::normal, StorageLevel::warning, StorageLevel::critical}) {
        if (toRaw(level) == raw)
            return level;
    }
    return std::nullopt;
}

QString title(StorageLevel level)
{
    switch (level) {
    case StorageLevel::normal: return QStringLiteral("Healthy");
    case StorageLevel::warning: return QStringLiteral("Low space");
    case StorageLevel::critical: return QStringLiteral("Critically low");
    }
    return {};
}

QString symbolName(StorageLevel level)
{
    switch (level) {
    case StorageLevel::normal: return QStringLiteral("checkmark.circle");
    case StorageLevel::warning: return QStringLiteral("exclamationmark.triangle");
    case StorageLevel::critical: return QStringLiteral("exclamationmark.octagon");
    }
    return {};
}
