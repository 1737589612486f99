#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

// A temporary folder that is removed with everything beneath it when the test ends.
class TemporaryFolder {
public:
    TemporaryFolder() : m_dir(QDir::tempPath() + QStringLiteral("/tallowmere-XXXXXX")) {}

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& relative) const { return m_dir.filePath(relative); }

    // Writes a file (making its folders), returning its absolute path.
    QString write(const QString& relative, const QByteArray& contents) const { return writeAt(filePath(relative), contents); }
    // Writes a file at an absolute path (making its folders), returning the path.
    static QString writeAt(const QString& target, const QByteArray& contents)
    {
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile file(target);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(contents);
        return target;
    }
    QString makeFolder(const QString& relative) const
    {
        const QString target = filePath(relative);
        QDir().mkpath(target);
        return target;
    }

private:
    QTemporaryDir m_dir;
};
