#pragma once

#include <QObject>
#include <QString>

class AppModel;
class ModelDoubles;

// Puts the notification double behind the shared application model into the states the
// notification lab is tested in, and moves the model's clock. `reset()` gives the common state:
// notifications authorized, none shown or scheduled, no refusal recorded.
class NotificationLabViewFixture final : public QObject {
    Q_OBJECT

public:
    NotificationLabViewFixture(ModelDoubles& doubles, AppModel& model, QObject* parent = nullptr);

    // "authorized" or "denied", as the desktop answers.
    Q_INVOKABLE void setAuthorization(const QString& status);
    Q_INVOKABLE void advanceClock(int milliseconds);
    // What was shown, replaced ones included.
    Q_INVOKABLE int shownCount() const;
    Q_INVOKABLE void reset();

private:
    ModelDoubles& m_doubles;
    AppModel& m_model;
};
