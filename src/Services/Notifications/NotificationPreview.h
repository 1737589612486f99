#pragma once

#include "Models/StorageSnapshot.h"
#include "Services/Notifications/NotificationKind.h"
#include "Services/Notifications/NotificationRequestPayload.h"

#include <QStringList>

#include <optional>

// What a sample notification borrows from the application's live state. Whatever is absent is
// filled with a fixed sample value.
struct NotificationPreviewValues {
    // The latest storage reading: free space and volume name.
    std::optional<StorageSnapshot> storage;
    qint64 estimatedReclaimableBytes = 0;
    // The watched folder with the largest known size.
    std::optional<QString> largestFolderName;
    // The project with the most bytes.
    std::optional<QString> largestProjectName;
};

// The sample notification of each kind, shown and sent by the notification lab. Texts are shaped
// like the real notifications; sizes, names and the failed cleanup's cause are samples.
namespace NotificationPreview {

// Empty user info and no delay: the sender sets the delay. Storage samples carry the real
// storage identifiers, so they replace (and are replaced by) real storage notifications; the
// others carry identifiers of their own that no real notification has.
NotificationRequestPayload payload(NotificationKind kind, const NotificationPreviewValues& values);
// The button titles of the kind's notification, in the order its category lists them.
QStringList actionTitles(NotificationKind kind);

} // namespace NotificationPreview
