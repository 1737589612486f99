#include "Shared/Foundation/ApplicationSupport.h"

#include "Branding/Brand.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

namespace ApplicationSupport {

QString directory()
{
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir(data).filePath(Brand::appName);
}

QString recoveryVaultDirectory()
{
    return QDir(directory()).filePath(QStringLiteral("Recovery"));
}

Result<QString> ensureDirectory(const QString& path)
{
    std::error_code error;
    const std::filesystem::path target(QFile::encodeName(path).toStdString());
    std::filesystem::create_directories(target, error);
    if (!error && !std::filesystem::is_directory(target, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
    if (error)
        return std::unexpected(Failure(PlatformError::fileSystem(
            QStringLiteral("Could not create the folder %1: %2").arg(path, QString::fromLocal8Bit(error.message().c_str())),
            error.value())));
    return path;
}

} // namespace ApplicationSupport
