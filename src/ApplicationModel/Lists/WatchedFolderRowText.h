#pragma once

#include "Models/DirectoryScanResult.h"
#include "Models/WatchedFolder.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>

#include <optional>

// The texts of a row of the watched-folder screen.
namespace WatchedFolderRowText {

// How many of a scan's largest children the row lists.
inline constexpr qsizetype largestItemCount = 6;

// "~12 GB" once a size is known (a negative count shows as zero), else "Not scanned".
QString size(const WatchedFolder& folder);
// "+2 GB" / "-1 MB" when the last two sizes are both known and differ, else empty.
QString change(const WatchedFolder& folder);
// "Scanned " and when, relative to `now`; "Scanned Never" before the first scan.
QString scanned(const WatchedFolder& folder, const QDateTime& now);
// The first items of this run's scan, largest first, as {path, name, bytesText}; empty without
// a scan.
QVariantList largestItems(const std::optional<DirectoryScanResult>& result);
// Name, path and size, joined by ", ".
QString accessibilityLabel(const WatchedFolder& folder);

} // namespace WatchedFolderRowText
