#pragma once

#include "Features/NotificationLab/NotificationLabText.h"
#include "Services/Notifications/NotificationAuthorizationStatus.h"
#include "Services/Notifications/NotificationKind.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class AppModel;
class Clock;

// The notification lab's state and commands: the permission and the counts as last asked, the
// delay choice, the running countdown and the result of the last command. Every value starts
// afresh with each lab; nothing is stored. Counts and sends go through the application model.
// The view redraws the countdown by calling tick() every 200 ms while `counting` is true; the
// tick that finds the notification half a second overdue refreshes the counts and ends it.
class NotificationLabController : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppModel* model READ model WRITE setModel NOTIFY modelChanged REQUIRED)
    Q_PROPERTY(QString statusText READ statusText NOTIFY authorizationChanged)
    Q_PROPERTY(bool authorizationDenied READ authorizationDenied NOTIFY authorizationChanged)
    Q_PROPERTY(int deliveredCount READ deliveredCount NOTIFY countsChanged)
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY countsChanged)
    // Objects with `title` and `seconds`, in the picker's order.
    Q_PROPERTY(QVariantList delayChoices READ delayChoices CONSTANT)
    Q_PROPERTY(double delaySeconds READ delaySeconds WRITE setDelaySeconds NOTIFY delaySecondsChanged)
    // Objects with `section`, `title`, `detail`, `kind` (raw), `sample` and `actions`, in order.
    Q_PROPERTY(QVariantList previews READ previews NOTIFY previewsChanged)
    Q_PROPERTY(bool counting READ counting NOTIFY countdownChanged)
    Q_PROPERTY(QString countdownText READ countdownText NOTIFY countdownFrameChanged)
    Q_PROPERTY(double countdownProgress READ countdownProgress NOTIFY countdownFrameChanged)
    // Empty until the first command that reports something.
    Q_PROPERTY(QString lastAction READ lastAction NOTIFY lastActionChanged)

public:
    using QObject::QObject;
    ~NotificationLabController() override;

    AppModel* model() const { return m_model; }
    void setModel(AppModel* model);
    // What "now" is; the model's clock unless a test gives another.
    void setClock(std::shared_ptr<Clock> clock) { m_clock = std::move(clock); }

    std::optional<NotificationAuthorizationStatus> authorization() const { return m_authorization; }
    QString statusText() const;
    bool authorizationDenied() const { return m_authorization == NotificationAuthorizationStatus::denied; }
    int deliveredCount() const { return m_deliveredCount; }
    int pendingCount() const { return m_pendingCount; }
    QVariantList delayChoices() const;
    double delaySeconds() const { return m_delaySeconds; }
    void setDelaySeconds(double seconds);
    QVariantList previews() const;
    bool counting() const { return m_countdownEnds.has_value(); }
    const std::optional<QDateTime>& countdownEnds() const { return m_countdownEnds; }
    QString countdownText() const { return m_countdownText; }
    double countdownProgress() const { return m_countdownProgress; }
    QString lastAction() const { return m_lastAction.value_or(QString()); }
    bool hasLastAction() const { return m_lastAction.has_value(); }

    // The lab came on screen: asks for the permission and the counts.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void requestPermission();
    Q_INVOKABLE void refreshStatus();
    Q_INVOKABLE void clearDelivered();
    // Withdraws every scheduled notification of the program, not only the lab's.
    Q_INVOKABLE void cancelCountdown();
    // A sample of the kind (raw value), labelled by its row's title.
    Q_INVOKABLE void send(const QString& kind, const QString& label);
    void send(NotificationKind kind, const QString& label);
    Q_INVOKABLE void sendAllSix();
    Q_INVOKABLE void sendSameIncidentTwice();
    // Redraws the countdown and ends it once it is half a second past due.
    Q_INVOKABLE void tick();

signals:
    void modelChanged();
    void authorizationChanged();
    void countsChanged();
    void delaySecondsChanged();
    void previewsChanged();
    void countdownChanged();
    void countdownFrameChanged();
    void lastActionChanged();

private:
    // Called with the delivered count its own refresh read.
    using Done = std::function<void(int delivered)>;

    QDateTime now() const;
    void setAuthorization(NotificationAuthorizationStatus status);
    void setCounts(std::optional<int> delivered, std::optional<int> pending);
    void setLastAction(const QString& text);
    // Asks in this order for the permission, the delivered count and the pending list, storing each
    // count as it arrives unless a newer refresh has started, then calls `done`.
    void refreshCounts(Done done = {});
    // Asks for the permission and stores it unless a newer reading has started, then calls `then`.
    void readAuthorization(std::function<void()> then = {});
    void startCountdown(const QString& label, double delaySeconds);
    void endCountdown(const std::optional<QString>& message = std::nullopt);
    void updateCountdownFrame();
    void sendAllSixFrom(int index, std::shared_ptr<QStringList> failures);

    QPointer<AppModel> m_model;
    std::shared_ptr<Clock> m_clock;
    std::optional<NotificationAuthorizationStatus> m_authorization;
    int m_deliveredCount = 0;
    int m_pendingCount = 0;
    // Each refresh of the counts takes the next number. The readings run on the service pool and
    // can come back out of order (one read before a delivery, answering after one read after it),
    // so only the latest refresh stores its counts.
    quint64 m_countsRefresh = 0;
    // The same for the permission: an old reading answering late would show a stale status.
    quint64 m_authorizationRead = 0;
    double m_delaySeconds = NotificationLabText::defaultDelaySeconds;
    std::optional<QString> m_lastAction;
    std::optional<QDateTime> m_countdownEnds;
    std::optional<QString> m_countdownLabel;
    QString m_countdownText;
    double m_countdownProgress = 0;
    // Every start and end of a countdown takes a new generation. The refresh that ends a countdown
    // clears it only while its generation is still the current one, so a countdown started (or a
    // send that failed) during that refresh is left alone.
    quint64 m_countdownGeneration = 0;
    bool m_countdownEnding = false;
};
