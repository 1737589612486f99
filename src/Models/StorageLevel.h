#pragma once

#include "Shared/Foundation/RawValue.h"
#include <QString>

#include <compare>
#include <optional>

// The severity of low free space. Declared in order of severity, so the comparisons
// (normal < warning < critical) follow the order of the cases.
enum class StorageLevel { normal, warning, critical };

QString toRaw(StorageLevel level);
template <> std::optional<StorageLevel> fromRaw<StorageLevel>(const QString& raw);
QString title(StorageLevel level);
QString symbolName(StorageLevel level);
