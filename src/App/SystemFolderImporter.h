#pragma once

#include "App/FolderImporter.h"

#include <QDBusConnection>

#include <functional>
#include <optional>

// The folder chooser of the running program: the desktop portal's file chooser when a portal
// answers, else the program's own folder dialog.
class SystemFolderImporter final : public FolderImporter {
    Q_OBJECT

public:
    // What to show when no portal chooses folders: it answers with the folders in order, or with
    // nothing when the user cancelled.
    using Fallback = std::function<void(const QString& title, std::function<void(std::optional<QStringList>)>)>;

    explicit SystemFolderImporter(QObject* parent = nullptr);
    SystemFolderImporter(QDBusConnection bus, Fallback fallback, QObject* parent = nullptr);

    static QString title();

protected:
    void present(int request) override;

private:
    QDBusConnection m_bus;
    Fallback m_fallback;
};
