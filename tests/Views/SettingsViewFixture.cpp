/*
 * Sets up the preferences, tray, integrations and onboarding states through the doubles, and
 * undoes them in reset(). The settings double's writable properties are captured once, at
 * construction, and written back on every reset. Made folders and changed integrations are undone
 * only when a test made them, as m_folders and m_integrationsChanged record. Refreshes of the
 * login item and the integrations are waited on with QTest::qWaitFor, so their result is in place
 * when a call returns. reset() ends with the common ViewFixture::reset().
 */
#include "SettingsViewFixture.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/Areas/IntegrationsModel.h"
#include "ApplicationModel/Areas/NotificationsModel.h"
#include "ApplicationModel/Areas/WatchedFoldersModel.h"
#include "ApplicationModel/Doubles/ModelDoubles.h"
#include "Persistence/WatchedFolderStore.h"
#include "Support/FakeGitHubCLI.h"
#include "Support/TemporaryFolder.h"
#include "ViewFixture.h"

#include <QMetaProperty>
#include <QTest>

namespace {

// Only properties from this class's own property offset on are read, which leaves out objectName
// and any base class's properties. Read-only ones are skipped, since reset() could not write them
// back.
QVariantMap settingsOf(const QObject& settings)
{
    QVariantMap values;
    const QMetaObject* meta = settings.metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.isWritable())
            values.insert(QString::fromLatin1(property.name()), property.read(&settings));
    }
    return values;
}

} // namespace

// The capture happens before any test has written a setting, so it holds the store's first values.
SettingsViewFixture::SettingsViewFixture(ModelDoubles& doubles, AppModel& model, ViewFixture& common, QObject* parent)
    : QObject(parent), m_doubles(doubles), m_model(model), m_common(common), m_initialSettings(settingsOf(*doubles.settings))
{
}

SettingsViewFixture::~SettingsViewFixture() = default;

void SettingsViewFixture::reset()
{
    m_model.pauseMonitoring();
    // Each captured value is written back by name through QObject::setProperty.
    for (auto value = m_initialSettings.cbegin(); value != m_initialSettings.cend(); ++value)
        m_doubles.settings->setProperty(qUtf8Printable(value.key()), value.value());
    m_doubles.updates->setUnconfigured();
    m_doubles.updates->checks = 0;
    // setLoginItem also refreshes the model's reading and waits for it.
    setLoginItem(false, false);
    setGrantsNotifications(true);
    m_model.notificationsArea().setNotificationAuthorizationDenied(false);
    if (m_folders) {
        // A folder import a test started ends first; then its folders are forgotten.
        m_common.settle();
        (void)QTest::qWaitFor([&] { return !m_model.isRefreshingWorktrees(); }, 20000);
        for (const WatchedFolder& folder : m_model.services().folderStore->load().folders) {
            if (folder.path.startsWith(m_folders->path()))
                (void)m_model.services().folderStore->remove(folder.id);
        }
    }
    m_model.watchedFoldersArea().setWatchedFolders({});
    // Git is put back and the integrations rechecked only after a test changed them, which spares
    // a wait of up to 20 s otherwise.
    if (m_integrationsChanged) {
        setGitMissing(false);
        (void)recheckIntegrations();
        m_integrationsChanged = false;
    }
    m_common.reset();
}

QString SettingsViewFixture::exactSetting(const QString& key) const
{
    // A setting of 2^53+1 comes back as "9007199254740993", which a JavaScript number would round
    // to …992. A value that is not a number gives "0".
    return QString::number(m_doubles.settings->property(qUtf8Printable(key)).toLongLong());
}

void SettingsViewFixture::setWatchedFolders(const QVariantList& folders)
{
    QList<WatchedFolder> list;
    for (const auto& entry : folders) {
        const QVariantMap map = entry.toMap();
        WatchedFolder folder;
        folder.id = QUuid::createUuid();
        folder.path = map.value(QStringLiteral("path")).toString();
        // The display name is the last non-empty path component: "/work/projects/" gives
        // "projects".
        folder.displayName = folder.path.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
        folder.isEnabled = true;
        // Without `size`, lastKnownSizeBytes is left at its default.
        if (map.contains(QStringLiteral("size")))
            folder.lastKnownSizeBytes = map.value(QStringLiteral("size")).toLongLong();
        list.append(folder);
    }
    m_model.watchedFoldersArea().setWatchedFolders(list);
}

void SettingsViewFixture::setUpdatesConfigured(bool canCheck)
{
    // The time given with the configuration is two hours before the clock double's now.
    m_doubles.updates->setConfigured(canCheck, m_doubles.clock->now().addSecs(-2 * 3600));
}

void SettingsViewFixture::setUpdatesUnconfigured(const QString& feedURL)
{
    // An empty URL means no feed URL.
    m_doubles.updates->setUnconfigured(feedURL.isEmpty() ? std::nullopt : std::optional(feedURL));
}

int SettingsViewFixture::updateChecks() const
{
    return m_doubles.updates->checks;
}

void SettingsViewFixture::setLoginItem(bool enabled, bool refusesChanges)
{
    m_doubles.launchAtLogin->box()->value = enabled;
    m_doubles.launchAtLogin->box()->refuses = refusesChanges;
    // The wait lasts at most 10 s, and the call returns even if the reading has not ended.
    const QFuture<void> reading = m_model.refreshLaunchAtLogin();
    (void)QTest::qWaitFor([&] { return reading.isFinished(); }, 10000);
}

bool SettingsViewFixture::loginItem() const
{
    return m_doubles.launchAtLogin->isEnabled();
}

void SettingsViewFixture::setGrantsNotifications(bool grants)
{
    m_doubles.notifications->inner.setGrantOnRequest(grants);
}

void SettingsViewFixture::setNotificationsDenied(bool denied)
{
    m_model.notificationsArea().setNotificationAuthorizationDenied(denied);
}

void SettingsViewFixture::setGitMissing(bool missing)
{
    m_integrationsChanged = true;
    if (missing)
        m_doubles.removeGit();
    else
        m_doubles.restoreGit();
}

void SettingsViewFixture::useGitHubCLI(const QString& state, const QStringList& hosts)
{
    m_integrationsChanged = true;
    if (state == QLatin1String("missing")) {
        m_doubles.settings->setGitHubCLIPathOverride(std::nullopt);
        return;
    }
    m_gitHubCLI = std::make_unique<FakeGitHubCLI>();
    const FakeGitHubCLI& gh = *m_gitHubCLI;
    // Any state except "missing" and "broken" takes the other branch, so "signedOut" is "signedIn"
    // with no hosts. An empty status then gives the signed-out answer.
    if (state == QLatin1String("broken")) {
        gh.answer(QStringLiteral("version"), {{}, "gh: cannot run\n", 1});
    } else {
        gh.answer(QStringLiteral("version"), {FakeGitHubCLI::versionOutput(), {}, 0});
        QByteArray status;
        for (const QString& host : hosts)
            status += FakeGitHubCLI::signedInStatus(host);
        gh.answer(QStringLiteral("auth-status"),
                  status.isEmpty() ? FakeGitHubCLI::Answer{{}, FakeGitHubCLI::signedOutStatus(), 1}
                                   : FakeGitHubCLI::Answer{{}, status, 0});
    }
    m_doubles.settings->setGitHubCLIPathOverride(gh.executablePath());
}

QString SettingsViewFixture::gitHubCLIPath() const
{
    return m_gitHubCLI ? m_gitHubCLI->executablePath() : QString();
}

bool SettingsViewFixture::recheckIntegrations()
{
    const QFuture<void> check = m_model.refreshIntegrations();
    // Returns false when the check takes longer than 20 s.
    return QTest::qWaitFor([&] { return check.isFinished(); }, 20000);
}

QStringList SettingsViewFixture::makeFolders(int count)
{
    // The folder is made lazily, and its existence is what tells reset() to clean the store.
    if (!m_folders)
        m_folders = std::make_unique<TemporaryFolder>();
    QStringList paths;
    for (int i = 1; i <= count; ++i) {
        const QString name = QStringLiteral("projects-%1").arg(i);
        // Names restart at projects-1 on each call, so a second call returns the same paths.
        m_folders->makeFolder(name);
        paths.append(m_folders->filePath(name));
    }
    return paths;
}
