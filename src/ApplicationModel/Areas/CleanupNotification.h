#pragma once

#include "Models/CleanupReceipt.h"
#include "Services/Notifications/NotificationRequestPayload.h"

// The notification that tells how a preserve-and-clean ended, one per run.
namespace CleanupNotification {
NotificationRequestPayload of(const CleanupReceipt& receipt);
} // namespace CleanupNotification
