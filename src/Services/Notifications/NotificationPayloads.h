#pragma once

#include "Models/StorageLevel.h"
#include "Models/StorageSnapshot.h"
#include "Models/WatchedFolder.h"
#include "Services/Notifications/NotificationRequestPayload.h"

// The notifications the program posts about storage and watched folders. Each identifier is fixed
// per subject, so a new notification replaces the one still shown for the same subject.
namespace NotificationPayloads {

// "Storage running low" or "Storage critically low" (any level but critical reads as a warning),
// identified "storage.<level>".
NotificationRequestPayload storageIncident(StorageLevel level, const StorageSnapshot& snapshot, qint64 reclaimableBytes);
// "<free> free on <volume>. <reclaimable> looks reclaimable."
QString storageBody(const QString& freeText, const QString& volumeName, const QString& reclaimableText);

// "<name> is large" with the folder's last known size, identified "folder.threshold.<id>".
NotificationRequestPayload folderSizeAlert(const WatchedFolder& folder);
// "<name> is growing fast" with the growth over the day, identified "folder.growth.<id>".
NotificationRequestPayload folderGrowthAlert(const WatchedFolder& folder, qint64 growthBytes);

// The folder's id as the identifiers carry it: upper case, without braces.
QString folderIdentifierText(const WatchedFolder& folder);

} // namespace NotificationPayloads
