#pragma once

#include "Models/IgnoredEntry.h"

#include <QString>

// An ignored entry at the top of its worktree, so its relative path is its name.
inline IgnoredEntry ignoredEntry(const QString& name, IgnoredEntryClass classification, qint64 bytes,
                                 bool isDirectory = false)
{
    return {.name = name,
            .relativePath = name,
            .isDirectory = isDirectory,
            .sizeBytes = bytes,
            .classification = classification};
}
