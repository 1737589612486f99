#pragma once

#include "Shared/Foundation/RawValue.h"

// What an ignored file or folder looks like: a secret or local configuration, output that a
// known command rebuilds, or neither.
enum class IgnoredEntryClass { rebuildable, sensitive, unknown };

QString toRaw(IgnoredEntryClass entryClass);
template <> std::optional<IgnoredEntryClass> fromRaw<IgnoredEntryClass>(const QString& raw);
template <> std::span<const IgnoredEntryClass> allCases<IgnoredEntryClass>();
// "Rebuildable", "Sensitive" or "Unknown".
QString title(IgnoredEntryClass entryClass);
