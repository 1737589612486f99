#pragma once

#include "Models/SizeSample.h"
#include "Models/WatchedFolder.h"
#include "Persistence/JsonDocumentCoding.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

// The document of "watched-folders.json". Every key is required when it is read.
struct WatchedFolderFile {
    // Written back as it was read; a new file starts at 1.
    qint64 schemaVersion = 1;
    // In the order they were added.
    std::vector<WatchedFolder> folders;
    // Size samples keyed by the folder's path, each list oldest first.
    std::map<QString, std::vector<SizeSample>> samples;
    // In the order they were pinned, each once. Kept whatever happens to the folders.
    QStringList pinnedWorktreePaths;

    static JsonDocumentCoding<WatchedFolderFile> coding();

    bool operator==(const WatchedFolderFile&) const = default;
};
