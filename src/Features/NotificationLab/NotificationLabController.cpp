/*
 * Keeps the notification lab's view state in step with the application model. Commands go to the
 * model, and their future results come back on this object through then(this, ...). They update
 * the authorization, the counts, the countdown and the last-action text, and each setter emits
 * only on a real change. Permission and count readings are numbered so only the newest stores its
 * answer. Each countdown start or end takes a new generation, so a refresh that finishes late
 * cannot clear a newer countdown. The countdown keeps only its due time and label; tick() and the
 * other callers turn these into text and progress through NotificationLabText::countdownFrame.
 */
#include "Features/NotificationLab/NotificationLabController.h"

#include "ApplicationModel/AppModel.h"
#include "Shared/Foundation/Clock.h"

#include <QVariantMap>

#include <algorithm>
#include <chrono>

namespace {
// The countdown ends this long after the notification was due, so "fired" shows for a moment.
constexpr qint64 firedLingerMilliseconds = 500;
} // namespace

NotificationLabController::~NotificationLabController() = default;

// The old model is disconnected first so its signals stop raising previewsChanged after a switch.
// previewsChanged is emitted even without a new connection, because the samples now come from
// another model or from none.
void NotificationLabController::setModel(AppModel* model)
{
    if (m_model == model)
        return;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model) {
        // What the samples borrow from the model.
        for (const auto signal : {&AppModel::storageChanged, &AppModel::estimatedReclaimableBytesChanged,
                                  &AppModel::largestWatchedFolderChanged, &AppModel::worktreesChanged})
            connect(m_model, signal, this, &NotificationLabController::previewsChanged);
    }
    emit modelChanged();
    emit previewsChanged();
}

// Checked in this order: a clock from setClock, then the model's service clock, then the system
// UTC time. Every countdown calculation goes through here, so one test clock controls them all.
QDateTime NotificationLabController::now() const
{
    if (m_clock)
        return m_clock->now();
    if (m_model && m_model->services().clock)
        return m_model->services().clock->now();
    return QDateTime::currentDateTimeUtc();
}

QString NotificationLabController::statusText() const
{
    return NotificationLabText::statusText(m_authorization);
}

QVariantList NotificationLabController::delayChoices() const
{
    QVariantList choices;
    for (const auto& choice : NotificationLabText::delayChoices())
        choices.append(QVariantMap{{QStringLiteral("title"), choice.title}, {QStringLiteral("seconds"), choice.seconds}});
    return choices;
}

// The frame is redrawn because countdownFrame uses the picker's value as its span. With 3 s left,
// moving the picker from 5 to 10 changes the progress from 1 - 3/5 = 0.4 to 1 - 3/10 = 0.7.
void NotificationLabController::setDelaySeconds(double seconds)
{
    if (m_delaySeconds == seconds)
        return;
    m_delaySeconds = seconds;
    emit delaySecondsChanged();
    // The progress follows the picker; the due time does not.
    updateCountdownFrame();
}

QVariantList NotificationLabController::previews() const
{
    QVariantList rows;
    for (const auto& row : NotificationLabText::previewRows()) {
        // Without a model every row keeps its fixed fields and its sample is an empty string.
        const QString sample = m_model ? NotificationLabText::previewLine(m_model->notificationPreview(row.kind)) : QString();
        rows.append(QVariantMap{
            {QStringLiteral("section"), row.section},
            {QStringLiteral("title"), row.title},
            {QStringLiteral("detail"), row.detail},
            {QStringLiteral("kind"), toRaw(row.kind)},
            {QStringLiteral("sample"), sample},
            {QStringLiteral("actions"), NotificationLabText::actionsLine(row.kind)},
        });
    }
    return rows;
}

void NotificationLabController::setAuthorization(NotificationAuthorizationStatus status)
{
    if (m_authorization == status)
        return;
    m_authorization = status;
    emit authorizationChanged();
}

// A nullopt half keeps the stored value, so each half can be stored as its own reading arrives,
// with one countsChanged for the pair.
void NotificationLabController::setCounts(std::optional<int> delivered, std::optional<int> pending)
{
    const int newDelivered = delivered.value_or(m_deliveredCount);
    const int newPending = pending.value_or(m_pendingCount);
    if (newDelivered == m_deliveredCount && newPending == m_pendingCount)
        return;
    m_deliveredCount = newDelivered;
    m_pendingCount = newPending;
    emit countsChanged();
}

void NotificationLabController::setLastAction(const QString& text)
{
    if (m_lastAction == text)
        return;
    m_lastAction = text;
    emit lastActionChanged();
}

// Readings are chained in a fixed order: authorization, then the delivered count, then the pending
// list. `done` runs only after the pending list arrives, and it is not called when there is no
// model at the start or at either later step.
void NotificationLabController::refreshCounts(Done done)
{
    if (!m_model)
        return;
    // The counter is incremented before it is captured, so any refresh started later makes this
    // one stale.
    const quint64 refresh = ++m_countsRefresh;
    readAuthorization([this, done, refresh] {
        if (!m_model)
            return;
        m_model->deliveredNotificationCount().then(this, [this, done, refresh](int delivered) {
            if (refresh == m_countsRefresh)
                setCounts(delivered, std::nullopt);
            if (!m_model)
                return;
            m_model->pendingNotificationIdentifiers().then(this, [this, done, refresh, delivered](const QStringList& pending) {
                if (refresh == m_countsRefresh)
                    setCounts(std::nullopt, static_cast<int>(pending.size()));
                // `done` gets the delivered count this refresh read, even when a newer refresh has
                // kept it from being stored.
                if (done)
                    done(delivered);
            });
        });
    });
}

// With no model, `then` never runs, so a refreshCounts chain stops here without calling its
// `done`.
void NotificationLabController::readAuthorization(std::function<void()> then)
{
    if (!m_model)
        return;
    const quint64 read = ++m_authorizationRead;
    m_model->notificationAuthorizationStatus().then(this, [this, read, then](NotificationAuthorizationStatus status) {
        if (read == m_authorizationRead)
            setAuthorization(status);
        // `then` runs even when this reading was stale and not stored.
        if (then)
            then();
    });
}

void NotificationLabController::appear()
{
    refreshCounts();
}

void NotificationLabController::requestPermission()
{
    if (!m_model)
        return;
    // Once the request finishes only the permission is read again; the counts are left as they
    // were.
    m_model->enableNotifications().then(this, [this] { readAuthorization(); });
}

void NotificationLabController::refreshStatus()
{
    refreshCounts();
}

void NotificationLabController::clearDelivered()
{
    if (!m_model)
        return;
    m_model->clearDeliveredNotifications().then(this, [this] { refreshCounts(); });
}

void NotificationLabController::cancelCountdown()
{
    if (!m_model)
        return;
    // The countdown ends only after the model reports the cancel as finished, and the cancelled
    // message becomes the last action.
    m_model->cancelScheduledNotifications({}).then(this, [this] {
        endCountdown(NotificationLabText::cancelledMessage());
        refreshCounts();
    });
}

void NotificationLabController::send(const QString& kind, const QString& label)
{
    // A raw kind that does not convert is ignored, with no last action set.
    if (const auto known = fromRaw<NotificationKind>(kind))
        send(*known, label);
}

void NotificationLabController::send(NotificationKind kind, const QString& label)
{
    if (!m_model)
        return;
    // The delay this send asked for, whatever the picker says by the time it is done.
    const double delay = m_delaySeconds;
    // Three outcomes. A failure reports the error and ends any running countdown. A positive delay
    // starts a countdown for this label. Zero delay refreshes the counts first, so the message can
    // give the delivered count. Each branch then reads the permission again so the status shown
    // follows the send.
    m_model->sendPreviewNotification(kind, delay).then(this, [this, label, delay](const std::optional<QString>& failure) {
        if (failure) {
            setLastAction(NotificationLabText::failedMessage(label, *failure));
            endCountdown();
            readAuthorization();
        } else if (delay > 0) {
            startCountdown(label, delay);
            setLastAction(NotificationLabText::scheduledMessage(label, delay));
            readAuthorization();
        } else {
            refreshCounts([this, label](int delivered) {
                setLastAction(NotificationLabText::sentMessage(label, delivered));
                readAuthorization();
            });
        }
    });
}

// One shared failure list travels through every step of the chain.
void NotificationLabController::sendAllSix()
{
    sendAllSixFrom(0, std::make_shared<QStringList>());
}

// Each send starts only after the previous future resolves. With the picker at 0 the delays are 1,
// 3, 5, 7, 9 and 11 s; with the picker at 5 they are 5, 7, 9, 11, 13 and 15 s.
void NotificationLabController::sendAllSixFrom(int index, std::shared_ptr<QStringList> failures)
{
    if (!m_model)
        return;
    const auto kinds = NotificationLabText::previewKinds();
    if (index < static_cast<int>(kinds.size())) {
        // Two seconds apart, the first after at least a second, so all six are scheduled.
        const double delay = std::max(m_delaySeconds, 1.0) + 2.0 * index;
        m_model->sendPreviewNotification(kinds[static_cast<std::size_t>(index)], delay)
            .then(this, [this, index, failures](const std::optional<QString>& failure) {
                if (failure)
                    failures->append(*failure);
                sendAllSixFrom(index + 1, failures);
            });
        return;
    }
    // The countdown uses the picker value, not max(picker, 1). At 1 s or more it ends when the
    // first notification is due; at 0 it starts already due.
    startCountdown(NotificationLabText::sixNotificationsLabel(), m_delaySeconds);
    refreshCounts([this, failures](int delivered) {
        // Only the first failure is shown, however many of the six failed.
        setLastAction(failures->isEmpty() ? NotificationLabText::sentAllSixMessage(delivered)
                                          : NotificationLabText::someFailedMessage(failures->first()));
    });
}

void NotificationLabController::sendSameIncidentTwice()
{
    if (!m_model)
        return;
    // Each send reads the picker when it starts, unlike send(), which keeps the value from the
    // call. A change between the two sends gives the second a different delay. Failures of either
    // send are ignored.
    m_model->sendPreviewNotification(NotificationKind::storageWarning, m_delaySeconds)
        .then(this, [this](const std::optional<QString>&) {
            if (!m_model)
                return;
            // One identifier for both: the second replaces the first.
            m_model->sendPreviewNotification(NotificationKind::storageWarning, m_delaySeconds)
                .then(this, [this](const std::optional<QString>&) {
                    // The delivered count is read only after both sends have resolved.
                    refreshCounts([this](int delivered) { setLastAction(NotificationLabText::sentTwiceMessage(delivered)); });
                });
        });
}

// The new generation leaves a pending ending refresh from an earlier countdown with nothing to
// clear. Resetting m_countdownEnding lets tick() end this countdown.
void NotificationLabController::startCountdown(const QString& label, double delaySeconds)
{
    ++m_countdownGeneration;
    m_countdownEnding = false;
    m_countdownLabel = label;
    // Fractional seconds are kept to the millisecond: 2.5 s becomes 2500 ms.
    m_countdownEnds = now().addMSecs(static_cast<qint64>(delaySeconds * 1000.0));
    emit countdownChanged();
    updateCountdownFrame();
}

// countdownChanged fires only if a countdown was running, but the frame is always recomputed and
// any message is always passed on.
void NotificationLabController::endCountdown(const std::optional<QString>& message)
{
    ++m_countdownGeneration;
    m_countdownEnding = false;
    const bool wasCounting = m_countdownEnds.has_value();
    m_countdownEnds.reset();
    m_countdownLabel.reset();
    if (wasCounting)
        emit countdownChanged();
    updateCountdownFrame();
    if (message)
        setLastAction(*message);
}

// While the ending refresh is pending, m_countdownEnding stops later ticks from starting another
// one; the frame still updates and shows "fired". If the notification is due at 10.0 s, ticks at
// 10.2 and 10.4 only redraw, and the tick at 10.6 (at least 10.5) starts the refresh.
void NotificationLabController::tick()
{
    if (!m_countdownEnds)
        return;
    updateCountdownFrame();
    if (m_countdownEnding || now() < m_countdownEnds->addMSecs(firedLingerMilliseconds))
        return;
    m_countdownEnding = true;
    const quint64 generation = m_countdownGeneration;
    refreshCounts([this, generation](int) {
        // A newer countdown (or an end) came while the counts were being read: it is not ours to clear.
        if (generation != m_countdownGeneration)
            return;
        m_countdownEnding = false;
        m_countdownEnds.reset();
        m_countdownLabel.reset();
        emit countdownChanged();
        updateCountdownFrame();
    });
}

// With no countdown the default frame (empty text, progress 0) applies, so an ended countdown
// blanks the row; the signal fires only when text or progress differ.
void NotificationLabController::updateCountdownFrame()
{
    NotificationLabText::CountdownFrame frame;
    if (m_countdownEnds)
        frame = NotificationLabText::countdownFrame(m_countdownLabel, *m_countdownEnds, now(), m_delaySeconds);
    if (frame.text == m_countdownText && frame.progress == m_countdownProgress)
        return;
    m_countdownText = frame.text;
    m_countdownProgress = frame.progress;
    emit countdownFrameChanged();
}
