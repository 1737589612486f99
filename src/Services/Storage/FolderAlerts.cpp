/*
 * Decides which notifications a watched folder gets after it has just been sized. A snoozed folder
 * gets nothing. A folder whose level is not normal and whose size is known gets a size alert
 * first. A growth alert follows when the folder enables it and GrowthAnalyzer finds the growth
 * anomalous under the given rule.
 */
#include "Services/Storage/FolderAlerts.h"

#include "Services/Notifications/NotificationPayloads.h"
#include "Services/Storage/GrowthAnalyzer.h"

namespace FolderAlerts {

namespace {
constexpr qint64 windowHours = 24;
} // namespace

GrowthAlertSettings growthRule(qint64 absoluteBytes, double relativeFraction)
{
    return {.absoluteBytes = absoluteBytes, .relativeFraction = relativeFraction, .windowHours = windowHours};
}

std::vector<NotificationRequestPayload> alerts(const WatchedFolder& folder, const std::vector<SizeSample>& samples,
    const GrowthAlertSettings& rule, const QDateTime& now)
{
    std::vector<NotificationRequestPayload> posted;
    if (folder.isSnoozed(now))
        return posted;
    if (folder.level() != StorageLevel::normal && folder.lastKnownSizeBytes)
        posted.push_back(NotificationPayloads::folderSizeAlert(folder));
    if (folder.growthAlertEnabled && GrowthAnalyzer::isAnomalous(samples, rule, now)) {
        // The reported growth is measured over the fixed 24-hour window; a missing value becomes
        // 0.
        const qint64 growth = GrowthAnalyzer::growth(samples, windowHours, now).value_or(0);
        posted.push_back(NotificationPayloads::folderGrowthAlert(folder, growth));
    }
    return posted;
}

} // namespace FolderAlerts
