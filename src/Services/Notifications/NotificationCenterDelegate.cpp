/*
 * Receives the user's responses from the desktop notification center, takes the folder path from
 * the response's user info, and sends the pressed button to the model, the application activator
 * or the file revealer. attach registers this object through weak_from_this, so the object must
 * already be owned by a shared_ptr, or the center gets an empty pointer.
 */
#include "Services/Notifications/NotificationCenterDelegate.h"

#include "Services/Notifications/DesktopNotificationCenter.h"
#include "Services/Notifications/NotificationAction.h"

NotificationCenterDelegate::NotificationCenterDelegate(std::weak_ptr<IncidentHandling> model,
    std::shared_ptr<ApplicationActivating> application, std::shared_ptr<FileRevealing> fileRevealer)
    : m_model(std::move(model)), m_application(std::move(application)), m_fileRevealer(std::move(fileRevealer))
{
}

void NotificationCenterDelegate::attach()
{
    attach(*DesktopNotificationCenter::current());
}

void NotificationCenterDelegate::attach(DesktopNotificationCenter& center)
{
    center.setDelegate(weak_from_this());
}

void NotificationCenterDelegate::didReceive(const NotificationResponse& response)
{
    std::optional<QString> path;
    // A response without a "path" entry leaves path empty, and Open folder then does nothing.
    if (const auto found = response.userInfo.constFind(QStringLiteral("path")); found != response.userInfo.constEnd())
        path = *found;
    handle(response.actionIdentifier, path);
}

void NotificationCenterDelegate::handle(const QString& actionIdentifier, const std::optional<QString>& path)
{
    // Locking first means that once the model is destroyed every response is dropped, a plain
    // click on the body included.
    const auto model = m_model.lock();
    if (!model)
        return;
    // A click on the notification body only brings the app forward.
    if (actionIdentifier == NotificationResponse::defaultActionIdentifier) {
        activateApp();
        return;
    }
    const auto action = fromRaw<NotificationAction>(actionIdentifier);
    // Identifiers that name no action are ignored.
    if (!action)
        return;
    // Each button acts the same whichever notification shows it: "Snooze 1 day" on a folder
    // notification snoozes the storage incident too.
    switch (*action) {
    case NotificationAction::review:
        activateApp();
        break;
    case NotificationAction::snoozeHour:
        model->snoozeIncident(1);
        break;
    case NotificationAction::snoozeDay:
        model->snoozeIncident(24);
        break;
    case NotificationAction::openFolder:
        // Both the path and the revealer are optional; if either is missing, the button has no
        // effect.
        if (path && m_fileRevealer)
            m_fileRevealer->reveal(*path);
        break;
    case NotificationAction::ignore:
        model->ignoreCurrentIncident();
        break;
    }
}

void NotificationCenterDelegate::activateApp()
{
    // Without an activator, Review and body clicks have no visible effect.
    if (m_application)
        m_application->activateApp();
}
