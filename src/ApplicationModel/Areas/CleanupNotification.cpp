/*
 * Builds the desktop notification for a finished run from its receipt: a completion naming the
 * reclaimed size and repository, or a failure carrying the receipt's error summary.
 */
#include "ApplicationModel/Areas/CleanupNotification.h"

#include "Shared/Formatting/ByteFormatting.h"

#include <algorithm>

NotificationRequestPayload CleanupNotification::of(const CleanupReceipt& receipt)
{
    NotificationRequestPayload payload;
    // The identifier is the receipt's id, in upper case and without braces, after a fixed prefix,
    // so each run gets its own.
    payload.identifier = QStringLiteral("cleanup.") + receipt.id.toString(QUuid::WithoutBraces).toUpper();
    if (receipt.outcome == CleanupOutcome::succeeded) {
        payload.kind = NotificationKind::cleanupCompleted;
        payload.title = QStringLiteral("Cleanup complete");
        // A negative reclaimed count is shown as zero.
        payload.body = QStringLiteral("Reclaimed about ") + ByteFormatting::string(std::max<qint64>(receipt.reclaimedBytes, 0))
            + QStringLiteral(" from ") + receipt.repositoryName + QStringLiteral(".");
    } else {
        payload.kind = NotificationKind::cleanupFailed;
        payload.title = QStringLiteral("Cleanup stopped, work is safe");
        // With no error text, the body says nothing was deleted.
        payload.body = receipt.errorSummary.text().value_or(QStringLiteral("Nothing was deleted."));
    }
    return payload;
}
