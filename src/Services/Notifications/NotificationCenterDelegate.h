#pragma once

#include "Services/Notifications/ApplicationActivating.h"
#include "Services/Notifications/FileRevealing.h"
#include "Services/Notifications/IncidentHandling.h"
#include "Services/Notifications/NotificationResponse.h"

#include <memory>
#include <optional>

class DesktopNotificationCenter;

// Turns the buttons of the program's notifications into commands: bringing the main window
// forward, revealing a watched folder in the file manager, or asking the application model to
// snooze or ignore the current storage incident. It holds the model weakly, so the two do not
// keep each other alive; once the model is gone every response is ignored.
//
// Make it with std::make_shared: the center holds its delegate weakly.
class NotificationCenterDelegate final : public NotificationResponseHandling,
                                         public std::enable_shared_from_this<NotificationCenterDelegate> {
public:
    NotificationCenterDelegate(std::weak_ptr<IncidentHandling> model, std::shared_ptr<ApplicationActivating> application,
        std::shared_ptr<FileRevealing> fileRevealer);

    // Becomes the delegate of the process's notification center.
    void attach();
    void attach(DesktopNotificationCenter& center);

    // Handles the user's response on the center's thread (the main thread).
    void didReceive(const NotificationResponse& response) override;

private:
    void handle(const QString& actionIdentifier, const std::optional<QString>& path);
    void activateApp();

    std::weak_ptr<IncidentHandling> m_model;
    std::shared_ptr<ApplicationActivating> m_application;
    std::shared_ptr<FileRevealing> m_fileRevealer;
};
