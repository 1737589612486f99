#pragma once

#include "Services/Notifications/FolderOpening.h"

#include <QObject>

// Opens a folder with the desktop's handler for folders: the folder opener program (xdg-open),
// whose exit status says whether anything opened it.
class DesktopFolderOpener final : public QObject, public FolderOpening {
    Q_OBJECT

public:
    explicit DesktopFolderOpener(QString program = QStringLiteral("xdg-open"), QObject* parent = nullptr);

    void openFolder(const QString& path, Done done) override;

private:
    QString m_program;
};
