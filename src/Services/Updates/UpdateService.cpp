/*
 * Puts an updater behind the view-facing interface. Only when the metadata holds both a non-empty
 * feed URL and a public key does the constructor start the updater and follow its check
 * availability, and checkForUpdates repeats that test before each check. Preferences and the last
 * check date pass straight to the updater whatever the configuration. canCheckForUpdates answers
 * from a copy that followUpdater refreshes on this object's thread.
 */
#include "Services/Updates/UpdateService.h"

#include "Services/Updates/UnavailableUpdater.h"

namespace {
std::optional<QString> nonEmptyText(const QVariantMap& metadata, const QString& key)
{
    const QVariant value = metadata.value(key);
    // A non-string value and an empty string both count as absent; surrounding whitespace is kept.
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}
} // namespace

UpdateService::UpdateService(QVariantMap buildMetadata, std::unique_ptr<SoftwareUpdating> updater, QObject* parent)
    : UpdateChecking(parent)
    , m_metadata(std::move(buildMetadata))
    , m_updater(updater ? std::move(updater) : std::make_unique<UnavailableUpdater>())
{
    // Unconfigured, the updater is neither started nor connected, so canCheckForUpdates stays
    // false.
    if (!isConfigured(m_metadata))
        return;
    m_updater->startUpdater();
    // The updater may report from any thread; the copy changes on this object's thread only.
    connect(m_updater.get(), &SoftwareUpdating::canCheckForUpdatesChanged, this, &UpdateService::followUpdater, Qt::QueuedConnection);
    // Reads the current state once, because the signal reports only later changes; it emits only
    // if that state differs from the initial false.
    followUpdater();
}

std::optional<QString> UpdateService::feedURL(const QVariantMap& metadata)
{
    return nonEmptyText(metadata, BuildMetadata::updateFeedURLKey);
}

std::optional<QString> UpdateService::publicKey(const QVariantMap& metadata)
{
    return nonEmptyText(metadata, BuildMetadata::updatePublicKeyKey);
}

bool UpdateService::isConfigured(const QVariantMap& metadata)
{
    return feedURL(metadata) && publicKey(metadata);
}

std::optional<QString> UpdateService::configurationProblem(const QVariantMap& metadata)
{
    const bool hasFeed = feedURL(metadata).has_value();
    const bool hasKey = publicKey(metadata).has_value();
    // Four cases: neither value present, only the feed missing, only the key missing, or both
    // present, which gives no problem.
    if (!hasFeed && !hasKey)
        return QStringLiteral("This build has no update feed or signing key, so Tallowmere cannot check for updates.");
    if (!hasFeed)
        return QStringLiteral("No update feed URL is configured (") + BuildMetadata::updateFeedURLKey + QStringLiteral(").");
    if (!hasKey)
        return QStringLiteral("No update signing key is configured (") + BuildMetadata::updatePublicKeyKey
            + QStringLiteral("). Updates would be unverifiable, so checking is disabled.");
    return std::nullopt;
}

void UpdateService::followUpdater()
{
    const bool canCheck = m_updater->canCheckForUpdates();
    // An unchanged value emits nothing, so repeated or queued reports of the same state do not
    // notify the views twice.
    if (canCheck == m_canCheckForUpdates)
        return;
    m_canCheckForUpdates = canCheck;
    emit canCheckForUpdatesChanged();
}

bool UpdateService::automaticallyChecksForUpdates() const
{
    return m_updater->automaticallyChecksForUpdates();
}

void UpdateService::setAutomaticallyChecksForUpdates(bool enabled)
{
    m_updater->setAutomaticallyChecksForUpdates(enabled);
}

bool UpdateService::automaticallyDownloadsUpdates() const
{
    return m_updater->automaticallyDownloadsUpdates();
}

void UpdateService::setAutomaticallyDownloadsUpdates(bool enabled)
{
    m_updater->setAutomaticallyDownloadsUpdates(enabled);
}

std::optional<QDateTime> UpdateService::lastUpdateCheckDate() const
{
    return m_updater->lastUpdateCheckDate();
}

std::optional<QString> UpdateService::feedURLString() const
{
    return feedURL(m_metadata);
}

std::optional<QString> UpdateService::configurationProblem() const
{
    return configurationProblem(m_metadata);
}

void UpdateService::checkForUpdates()
{
    // An unconfigured build never reaches the updater, even if a view calls this while
    // canCheckForUpdates is false.
    if (isConfigured(m_metadata))
        m_updater->checkForUpdates();
}
