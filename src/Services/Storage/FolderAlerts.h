#pragma once

#include "Models/GrowthAlertSettings.h"
#include "Models/SizeSample.h"
#include "Models/WatchedFolder.h"
#include "Services/Notifications/NotificationRequestPayload.h"

#include <QDateTime>

#include <vector>

// Which alerts a freshly sized watched folder deserves, in the order they are posted: the size
// alert first (the folder's own limits reached), then the growth alert (fast growth over the
// day, when the folder allows it). A snoozed folder gets none.
namespace FolderAlerts {

// The growth rule of the alerts: the user's limits over a fixed window of 24 hours.
GrowthAlertSettings growthRule(qint64 absoluteBytes, double relativeFraction);

// `samples` are the folder's stored size samples; the caller decides whether alerts are wanted.
std::vector<NotificationRequestPayload> alerts(const WatchedFolder& folder, const std::vector<SizeSample>& samples,
    const GrowthAlertSettings& rule, const QDateTime& now);

} // namespace FolderAlerts
