#include "App/DesktopServicesRevealer.h"
#include "App/Doubles/RecordingDesktopServices.h"
#include "Services/Notifications/NotificationCenterDelegate.h"

#include <gtest/gtest.h>

namespace {

struct QuietModel final : IncidentHandling {
    void snoozeIncident(qint64) override {}
    void ignoreCurrentIncident() override {}
};

// A notification's "Open folder" goes the way of the window's reveal actions, so a failure to show
// it reaches the same alert.
TEST(DesktopServicesRevealer, ANotificationsOpenFolderGoesThroughTheDesktopServices)
{
    RecordingDesktopServices desktop;
    DesktopServices::setInstance(&desktop);
    const auto model = std::make_shared<QuietModel>();
    const auto delegate = std::make_shared<NotificationCenterDelegate>(model, nullptr, std::make_shared<DesktopServicesRevealer>());
    delegate->didReceive(NotificationResponse{QStringLiteral("action.openFolder"), {{QStringLiteral("path"), QStringLiteral("/home/me/Projects")}}});
    EXPECT_EQ(desktop.calls(), QStringList{QStringLiteral("reveal /home/me/Projects")});
    DesktopServices::setInstance(nullptr);
    // Without desktop services nothing happens, and nothing breaks.
    delegate->didReceive(NotificationResponse{QStringLiteral("action.openFolder"), {{QStringLiteral("path"), QStringLiteral("/home/me/Projects")}}});
}

} // namespace
