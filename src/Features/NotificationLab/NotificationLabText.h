#pragma once

#include "Services/Notifications/NotificationAuthorizationStatus.h"
#include "Services/Notifications/NotificationKind.h"
#include "Services/Notifications/NotificationRequestPayload.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

// The notification lab's fixed rows and choices, and every text it builds from its state.
namespace NotificationLabText {

struct DelayChoice {
    QString title;
    double seconds = 0;
};

// One sample the lab offers to send, in the order shown.
struct PreviewRow {
    QString section;
    QString title;
    QString detail;
    NotificationKind kind = NotificationKind::storageWarning;
};

// "Immediately", then 3, 5, 10 and 30 seconds.
std::span<const DelayChoice> delayChoices();
inline constexpr double defaultDelaySeconds = 5;
std::span<const PreviewRow> previewRows();
// The kinds in the order "Send all six" sends them.
std::span<const NotificationKind> previewKinds();

// "Checking…" before the first answer.
QString statusText(std::optional<NotificationAuthorizationStatus> status);
// “Title” — Body
QString previewLine(const NotificationRequestPayload& payload);
// "Actions: " and the kind's button titles.
QString actionsLine(NotificationKind kind);

// The countdown row at `now`: how far it has run (0 to 1) and what it reads.
struct CountdownFrame {
    double progress = 0;
    QString text;
};
// `delaySeconds` is the picker's value now, which may differ from the countdown's own.
CountdownFrame countdownFrame(const std::optional<QString>& label, const QDateTime& ends, const QDateTime& now,
                              double delaySeconds);

QString sentMessage(const QString& label, int delivered);
QString scheduledMessage(const QString& label, double delaySeconds);
QString failedMessage(const QString& label, const QString& failure);
QString sentAllSixMessage(int delivered);
QString someFailedMessage(const QString& firstFailure);
QString sentTwiceMessage(int delivered);
QString cancelledMessage();
QString sixNotificationsLabel();

} // namespace NotificationLabText
