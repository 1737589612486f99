/*
 * Builds the sample notification of each kind. Free space, volume, reclaimable size and names come
 * from the live values when present and from fixed samples otherwise. It also lists a kind's
 * button titles by finding its category among the registered ones. Storage bodies reuse
 * NotificationPayloads::storageBody, so samples read like real ones.
 */
#include "Services/Notifications/NotificationPreview.h"

#include "Services/Notifications/NotificationCategory.h"
#include "Services/Notifications/NotificationPayloads.h"
#include "Shared/Formatting/ByteFormatting.h"

#include <algorithm>

namespace {
// Sizes here are binary: one gibibyte is 2^30 bytes.
constexpr qint64 gibibyte = 1'073'741'824;
// With a live estimate of 1 GiB the sample still reads 3 GiB, while an estimate of 5 GiB reads 5
// GiB.
constexpr qint64 reclaimableFloor = 3 * gibibyte;
constexpr qint64 sampleFolderSize = 42 * gibibyte;
constexpr qint64 sampleGrowth = 6 * gibibyte;
constexpr qint64 sampleReclaimed = 2 * gibibyte;
} // namespace

namespace NotificationPreview {

NotificationRequestPayload payload(NotificationKind kind, const NotificationPreviewValues& values)
{
    // One optional covers both free space and volume, so they are either both live or both
    // samples.
    const QString free = values.storage ? ByteFormatting::string(values.storage->availableCapacity) : QStringLiteral("12.4 GB");
    const QString volume = values.storage ? values.storage->volumeName : QStringLiteral("/");
    // A sample that claims nothing is reclaimable would show little; it never reads below 3 GiB.
    const QString reclaimable = ByteFormatting::string(std::max(values.estimatedReclaimableBytes, reclaimableFloor));
    const QString folder = values.largestFolderName.value_or(QStringLiteral("Code"));
    const QString project = values.largestProjectName.value_or(QStringLiteral("checkout-service"));

    NotificationRequestPayload sample{.kind = kind};
    switch (kind) {
    case NotificationKind::storageWarning:
        sample.title = QStringLiteral("Storage running low");
        sample.body = NotificationPayloads::storageBody(free, volume, reclaimable);
        sample.identifier = QStringLiteral("storage.warning");
        break;
    case NotificationKind::storageCritical:
        sample.title = QStringLiteral("Storage critically low");
        sample.body = NotificationPayloads::storageBody(free, volume, reclaimable);
        sample.identifier = QStringLiteral("storage.critical");
        break;
    case NotificationKind::watchedFolderThreshold:
        sample.title = folder + QStringLiteral(" is large");
        // Size and growth are fixed samples; only the folder name can be live.
        sample.body = ByteFormatting::estimatedString(sampleFolderSize) + QStringLiteral(" on disk.");
        // No real folder id reads "preview", so sending this sample never replaces a real alert.
        sample.identifier = QStringLiteral("folder.threshold.preview");
        break;
    case NotificationKind::growthAnomaly:
        sample.title = folder + QStringLiteral(" is growing fast");
        sample.body = ByteFormatting::signedString(sampleGrowth) + QStringLiteral(" in the last 24 hours.");
        sample.identifier = QStringLiteral("folder.growth.preview");
        break;
    case NotificationKind::cleanupCompleted:
        sample.title = QStringLiteral("Cleanup complete");
        sample.body = QStringLiteral("Reclaimed about ") + ByteFormatting::string(sampleReclaimed) + QStringLiteral(" from ")
            + project + QStringLiteral(".");
        sample.identifier = QStringLiteral("cleanup.preview.completed");
        break;
    case NotificationKind::cleanupFailed:
        sample.title = QStringLiteral("Cleanup stopped, work is safe");
        // The failure cause is fixed text; no real cleanup is consulted.
        sample.body = QStringLiteral("The push was rejected. Nothing was deleted.");
        sample.identifier = QStringLiteral("cleanup.preview.failed");
        break;
    }
    return sample;
}

QStringList actionTitles(NotificationKind kind)
{
    // A kind whose category is not registered gets an empty list.
    const QString category = categoryIdentifier(kind);
    const auto categories = NotificationCategory::all();
    QStringList titles;
    for (const auto& registered : categories) {
        if (registered.identifier != category)
            continue;
        // For a storage kind this gives Review cleanup, Snooze 1 hour, Snooze 1 day, Ignore this
        // incident.
        for (const auto action : registered.actions)
            titles.append(buttonTitle(action));
    }
    return titles;
}

} // namespace NotificationPreview
