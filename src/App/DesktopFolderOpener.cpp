#include "App/DesktopFolderOpener.h"

#include "App/WatchedProgram.h"

#include <QUrl>

DesktopFolderOpener::DesktopFolderOpener(QString program, QObject* parent) : QObject(parent), m_program(std::move(program))
{
}

void DesktopFolderOpener::openFolder(const QString& path, Done done)
{
    // A file URL, so a name starting with "-" is never read as an option.
    WatchedProgram::start(m_program, {QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)}, {}, this, std::move(done));
}
