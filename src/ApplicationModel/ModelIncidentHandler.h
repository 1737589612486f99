#pragma once

#include "Services/Notifications/IncidentHandling.h"

#include <QPointer>

class AppModel;

// What the notification delegate holds of the model. The delegate keeps its model weakly through
// a shared pointer, and nothing holds a QObject model in one: this small adapter, owned by the
// model, is what the delegate refers to. It forwards on the GUI thread and does nothing once the
// model is gone.
class ModelIncidentHandler final : public IncidentHandling {
public:
    explicit ModelIncidentHandler(AppModel* model);

    void snoozeIncident(qint64 hours) override;
    void ignoreCurrentIncident() override;

private:
    QPointer<AppModel> m_model;
};
