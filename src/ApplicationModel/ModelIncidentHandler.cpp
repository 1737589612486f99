/*
 * Passes the notification's snooze and ignore actions on to the model, doing nothing once the
 * QPointer to the model has cleared.
 */
#include "ApplicationModel/ModelIncidentHandler.h"

#include "ApplicationModel/AppModel.h"

ModelIncidentHandler::ModelIncidentHandler(AppModel* model) : m_model(model) {}

void ModelIncidentHandler::snoozeIncident(qint64 hours)
{
    if (m_model)
        m_model->snoozeIncident(hours);
}

void ModelIncidentHandler::ignoreCurrentIncident()
{
    if (m_model)
        m_model->ignoreCurrentIncident();
}
