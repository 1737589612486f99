#include "SettingsViewFixture.h"

#include "App/AppModel.h"
#include "App/NotificationsModel.h"
#include "Doubles/ModelDoubles.h"
#include "Features/Integrations/IntegrationsModel.h"
#include "Features/WatchedFolders/WatchedFoldersModel.h"
#include "ViewFixture.h"

#include <QMetaProperty>
#include <QTest>

namespace {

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

SettingsViewFixture::SettingsViewFixture(ModelDoubles& doubles, AppModel& model, ViewFixture& common, QObject* parent)
    : QObject(parent), m_doubles(doubles), m_model(model), m_common(common), m_initialSettings(settingsOf(*doubles.settings))
{
}

SettingsViewFixture::~SettingsViewFixture() = default;

void SettingsViewFixture::reset()
{
    m_model.pauseMonitoring();
    for (auto value = m_initialSettings.cbegin(); value != m_initialSettings.cend(); ++value)
        m_doubles.settings->setProperty(qUtf8Printable(value.key()), value.value());
    m_doubles.updates->setUnconfigured();
    m_doubles.updates->checks = 0;
    setLoginItem(false, false);
    setGrantsNotifications(true);
    m_model.notificationsArea().setNotificationAuthorizationDenied(false);
    m_model.watchedFoldersArea().setWatchedFolders({});
    m_common.reset();
}

void SettingsViewFixture::setWatchedFolders(const QVariantList& folders)
{
    QList<WatchedFolder> list;
    for (const auto& entry : folders) {
        const QVariantMap map = entry.toMap();
        WatchedFolder folder;
        folder.id = QUuid::createUuid();
        folder.path = map.value(QStringLiteral("path")).toString();
        folder.displayName = folder.path.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
        folder.isEnabled = true;
        if (map.contains(QStringLiteral("size")))
            folder.lastKnownSizeBytes = map.value(QStringLiteral("size")).toLongLong();
        list.append(folder);
    }
    m_model.watchedFoldersArea().setWatchedFolders(list);
}

void SettingsViewFixture::setUpdatesConfigured(bool canCheck)
{
    m_doubles.updates->setConfigured(canCheck, m_doubles.clock->now().addSecs(-2 * 3600));
}

void SettingsViewFixture::setUpdatesUnconfigured(const QString& feedURL)
{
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
