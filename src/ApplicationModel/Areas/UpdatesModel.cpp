#include "ApplicationModel/Areas/UpdatesModel.h"

#include "ApplicationModel/ChangeTest.h"
#include "ApplicationModel/Values/QmlValue.h"

UpdatesModel::UpdatesModel(std::shared_ptr<UpdateChecking> updater, QObject* parent)
    : QObject(parent), m_updater(std::move(updater))
{
    connect(m_updater.get(), &UpdateChecking::canCheckForUpdatesChanged, this, &UpdatesModel::refresh);
    refresh();
}

QVariant UpdatesModel::lastUpdateCheckDate() const { return QmlValue::of(m_state.lastCheck); }
QVariant UpdatesModel::feedURL() const { return QmlValue::of(m_state.feedURL); }
QVariant UpdatesModel::configurationProblem() const { return QmlValue::of(m_state.configurationProblem); }

void UpdatesModel::setAutomaticallyChecksForUpdates(bool enabled)
{
    m_updater->setAutomaticallyChecksForUpdates(enabled);
    refresh();
}

void UpdatesModel::setAutomaticallyDownloadsUpdates(bool enabled)
{
    m_updater->setAutomaticallyDownloadsUpdates(enabled);
    refresh();
}

void UpdatesModel::checkForUpdates()
{
    m_updater->checkForUpdates();
    refresh();
}

void UpdatesModel::refresh()
{
    assignIfChanged(m_state.canCheck, m_updater->canCheckForUpdates(), this, &UpdatesModel::canCheckForUpdatesChanged);
    assignIfChanged(m_state.checksAutomatically, m_updater->automaticallyChecksForUpdates(), this,
                    &UpdatesModel::automaticallyChecksForUpdatesChanged);
    assignIfChanged(m_state.downloadsAutomatically, m_updater->automaticallyDownloadsUpdates(), this,
                    &UpdatesModel::automaticallyDownloadsUpdatesChanged);
    assignIfChanged(m_state.lastCheck, m_updater->lastUpdateCheckDate(), this, &UpdatesModel::lastUpdateCheckDateChanged);
    assignIfChanged(m_state.feedURL, m_updater->feedURLString(), this, &UpdatesModel::feedURLChanged);
    assignIfChanged(m_state.configurationProblem, m_updater->configurationProblem(), this,
                    &UpdatesModel::configurationProblemChanged);
}
