#pragma once

#include "Services/Notifications/FileRevealing.h"
#include "Services/Notifications/FolderOpening.h"

#include <QDBusConnection>
#include <QObject>

#include <memory>

// Reveals an item through the desktop's file manager service (org.freedesktop.FileManager1,
// ShowItems), which opens the parent folder with the item selected. When no file manager answers,
// the parent folder is opened instead; when that fails too, `nothingShown` says so, with how the
// folder failed to open. The request does not block: the answers are awaited on this object's
// thread.
class FileManagerRevealer final : public QObject, public FileRevealing {
    Q_OBJECT

public:
    static inline const QString serviceName = QStringLiteral("org.freedesktop.FileManager1");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/FileManager1");
    static inline const QString interfaceName = QStringLiteral("org.freedesktop.FileManager1");

    FileManagerRevealer(QDBusConnection connection, std::shared_ptr<FolderOpening> fallback);

    void reveal(const QString& path) override;
    // Several items at once, in one request; without a file manager the first item's folder opens.
    void revealAll(const QStringList& paths);

signals:
    // Neither the file manager nor the folder's default application showed `item`; `problem` says
    // what was tried to open `folder` and how it failed.
    void nothingShown(const QString& item, const QString& folder, const QString& problem);

private:
    QDBusConnection m_connection;
    std::shared_ptr<FolderOpening> m_fallback;
};
