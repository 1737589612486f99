/*
 * Holds the lab's fixed tables as function-local statics handed out as spans, and the pure
 * functions that turn controller values into display text; nothing here keeps state between calls.
 * previewRows and previewKinds are separate tables that list the same six kinds in the same order,
 * so changing one leaves the other as it was.
 */
#include "Features/NotificationLab/NotificationLabText.h"

#include "Services/Notifications/NotificationPreview.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace NotificationLabText {

namespace {

// The table is static so the span that delayChoices returns stays valid after the call.
const std::array<DelayChoice, 5>& delayChoiceTable()
{
    static const std::array<DelayChoice, 5> choices{{
        {QStringLiteral("Immediately"), 0},
        {QStringLiteral("3 seconds"), 3},
        {QStringLiteral("5 seconds"), 5},
        {QStringLiteral("10 seconds"), 10},
        {QStringLiteral("30 seconds"), 30},
    }};
    return choices;
}

// Static for the same reason: previewRows hands out a span into this array.
const std::array<PreviewRow, 6>& previewRowTable()
{
    using enum NotificationKind;
    static const std::array<PreviewRow, 6> rows{{
        {QStringLiteral("Storage"), QStringLiteral("Warning threshold crossed"),
         QStringLiteral("Posted when free space first falls below the warning threshold."), storageWarning},
        {QStringLiteral("Storage"), QStringLiteral("Critical threshold crossed"),
         QStringLiteral("Escalation. Posts even if a warning is already active."), storageCritical},
        {QStringLiteral("Watched folders"), QStringLiteral("Folder size threshold"),
         QStringLiteral("A watched folder crossed its own warning or critical size."), watchedFolderThreshold},
        {QStringLiteral("Watched folders"), QStringLiteral("Rapid growth anomaly"),
         QStringLiteral("More than 5 GB or 25% growth inside 24 hours."), growthAnomaly},
        {QStringLiteral("Cleanup"), QStringLiteral("Cleanup completed"),
         QStringLiteral("Preservation verified and the worktree removed."), cleanupCompleted},
        {QStringLiteral("Cleanup"), QStringLiteral("Cleanup failed, work is safe"),
         QStringLiteral("Something stopped the run. Nothing was deleted."), cleanupFailed},
    }};
    return rows;
}

// llround rounds halves away from zero: 2.5 gives "3" and 0.4 gives "0".
QString wholeSeconds(double seconds)
{
    return QString::number(static_cast<qint64>(std::llround(seconds)));
}

} // namespace

std::span<const DelayChoice> delayChoices()
{
    return delayChoiceTable();
}

std::span<const PreviewRow> previewRows()
{
    return previewRowTable();
}

std::span<const NotificationKind> previewKinds()
{
    using enum NotificationKind;
    static constexpr std::array kinds{storageWarning, storageCritical, watchedFolderThreshold,
                                      growthAnomaly,  cleanupCompleted, cleanupFailed};
    return kinds;
}

// The switch has a case for each status shown; any other value falls through to "Unknown".
QString statusText(std::optional<NotificationAuthorizationStatus> status)
{
    if (!status)
        return QStringLiteral("Checking\u2026");
    switch (*status) {
    case NotificationAuthorizationStatus::notDetermined:
        return QStringLiteral("Not requested yet");
    case NotificationAuthorizationStatus::denied:
        return QStringLiteral("Denied");
    case NotificationAuthorizationStatus::authorized:
        return QStringLiteral("Authorized");
    case NotificationAuthorizationStatus::provisional:
        return QStringLiteral("Provisional");
    case NotificationAuthorizationStatus::ephemeral:
        return QStringLiteral("Ephemeral");
    }
    return QStringLiteral("Unknown");
}

QString previewLine(const NotificationRequestPayload& payload)
{
    return QStringLiteral("\u201C") + payload.title + QStringLiteral("\u201D \u2014 ") + payload.body;
}

QString actionsLine(NotificationKind kind)
{
    return QStringLiteral("Actions: ") + NotificationPreview::actionTitles(kind).join(QStringLiteral(", "));
}

// The remaining time never goes below 0. The span is the picker's delay, with 1 s or less
// (including 0) replaced by 1 so the division never divides by zero. With 2.0 s left and the
// picker at 5, progress is 0.6 and the text reads "<label> in 2.0s". If the picker was lowered
// below the remaining time, progress clamps to 0.
CountdownFrame countdownFrame(const std::optional<QString>& label, const QDateTime& ends, const QDateTime& now,
                              double delaySeconds)
{
    const double remaining = std::max(0.0, static_cast<double>(now.msecsTo(ends)) / 1000.0);
    const double span = delaySeconds <= 1 ? 1 : delaySeconds;
    const QString name = label.value_or(QStringLiteral("Notification"));
    CountdownFrame frame;
    frame.progress = std::clamp(1 - remaining / span, 0.0, 1.0);
    // qUtf8Printable keeps non-ASCII labels intact through %s. %.1f rounds, so 0.04 s left reads
    // "in 0.0s" until the time is fully up and "fired" appears.
    frame.text = remaining > 0 ? QString::asprintf("%s in %.1fs", qUtf8Printable(name), remaining)
                               : name + QStringLiteral(" fired");
    return frame;
}

QString sentMessage(const QString& label, int delivered)
{
    // The two-string arg() fills both markers in one pass, so a "%1" inside the label is not
    // expanded again.
    return QStringLiteral("Sent %1. %2 open on the desktop.").arg(label, QString::number(delivered));
}

QString scheduledMessage(const QString& label, double delaySeconds)
{
    // Whole seconds only: a 2.5 s delay reads "3s".
    return QStringLiteral("%1 scheduled in %2s \u2014 minimise the window to watch it arrive.").arg(label, wholeSeconds(delaySeconds));
}

QString failedMessage(const QString& label, const QString& failure)
{
    return QStringLiteral("%1 failed: %2").arg(label, failure);
}

QString sentAllSixMessage(int delivered)
{
    return QStringLiteral("Sent all six. %1 open on the desktop.").arg(delivered);
}

QString someFailedMessage(const QString& firstFailure)
{
    return QStringLiteral("Some failed: ") + firstFailure;
}

QString sentTwiceMessage(int delivered)
{
    return QStringLiteral("Sent twice with one identifier \u2014 %1 shown, because the second replaces the first rather than stacking.")
        .arg(delivered);
}

QString cancelledMessage()
{
    return QStringLiteral("Cancelled before it fired.");
}

QString sixNotificationsLabel()
{
    return QStringLiteral("Six notifications");
}

} // namespace NotificationLabText
