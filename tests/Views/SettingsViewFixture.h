#pragma once

#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class AppModel;
class FakeGitHubCLI;
class TemporaryFolder;
class ModelDoubles;
class ViewFixture;

// Puts the shared application model into the states the tray panel, the preferences, the
// integrations and onboarding are tested in: watched folders, monitoring, the update service, the
// login item, notification permission, and a stand-in gh. `reset()` gives back every setting as the
// store first held it and the common fixture state.
class SettingsViewFixture final : public QObject {
    Q_OBJECT

public:
    SettingsViewFixture(ModelDoubles& doubles, AppModel& model, ViewFixture& common, QObject* parent = nullptr);
    ~SettingsViewFixture() override;

    Q_INVOKABLE void reset();

    // A whole-number setting as the store holds it, in decimal: a JavaScript number misses counts
    // past 2^53.
    Q_INVOKABLE QString exactSetting(const QString& key) const;

    // Shown folders as {path, size}; a folder without `size` has never been sized. Not stored.
    Q_INVOKABLE void setWatchedFolders(const QVariantList& folders);
    // The update service as it would be configured, able to check or not, or as on this build.
    Q_INVOKABLE void setUpdatesConfigured(bool canCheck);
    Q_INVOKABLE void setUpdatesUnconfigured(const QString& feedURL);
    Q_INVOKABLE int updateChecks() const;
    // The login item as the desktop has it, and whether the desktop refuses to change it.
    Q_INVOKABLE void setLoginItem(bool enabled, bool refusesChanges);
    Q_INVOKABLE bool loginItem() const;
    // What the system answers when notification permission is asked for.
    Q_INVOKABLE void setGrantsNotifications(bool grants);
    Q_INVOKABLE void setNotificationsDenied(bool denied);

    // Takes git away from where the model looks for it, or puts it back.
    Q_INVOKABLE void setGitMissing(bool missing);
    // Points the gh override at a stand-in gh: "missing" (no override), "broken" (its version
    // query fails), "signedOut", or "signedIn" to `hosts` in that order.
    Q_INVOKABLE void useGitHubCLI(const QString& state, const QStringList& hosts = {});
    Q_INVOKABLE QString gitHubCLIPath() const;
    // Checks the integrations and waits for the check to end.
    Q_INVOKABLE bool recheckIntegrations();

    // Makes `count` empty folders to watch ("projects-1", ...) and returns their paths; reset()
    // stops watching them.
    Q_INVOKABLE QStringList makeFolders(int count);

private:
    ModelDoubles& m_doubles;
    AppModel& m_model;
    ViewFixture& m_common;
    QVariantMap m_initialSettings;
    std::unique_ptr<FakeGitHubCLI> m_gitHubCLI;
    std::unique_ptr<TemporaryFolder> m_folders;
    bool m_integrationsChanged = false;
};
