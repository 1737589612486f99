#pragma once

#include "Support/TemporaryFolder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Real git repositories in a temporary folder, for tests that need git's own output.
// Commits carry a fixed author; the system and user configuration are not read.
class GitSandbox {
public:
    static QString gitPath();

    QString path() const { return m_folder.path(); }
    QString filePath(const QString& relative) const { return m_folder.filePath(relative); }
    const TemporaryFolder& folder() const { return m_folder; }

    // Runs git in `directory` and returns its standard output unaltered. A test failure is
    // recorded when the exit status differs from `expectedExit`.
    QByteArray git(const QString& directory, const QStringList& arguments, int expectedExit = 0) const
    {
        return run(directory, arguments, expectedExit);
    }
    // The same, for git in a folder of no sandbox.
    static QByteArray run(const QString& directory, const QStringList& arguments, int expectedExit = 0);

    // A new repository at `relative` on branch "main" with one commit of "README.md".
    QString makeRepository(const QString& relative) const;
    // Writes `relative` inside `repository` and commits it.
    void commitFile(const QString& repository, const QString& relative, const QByteArray& contents,
                    const QString& message = QStringLiteral("change")) const;
    // A new bare repository at `relative` whose HEAD names "main".
    QString makeBareRepository(const QString& relative) const;
    // Writes `relative` inside `directory` (making its folders) without telling git; returns its path.
    QString writeFile(const QString& directory, const QString& relative, const QByteArray& contents) const;
    // Installs an executable hook script in the hooks of `gitFolder` (a bare repository, or a
    // repository's ".git").
    void installHook(const QString& gitFolder, const QString& name, const QByteArray& script) const;
    // The full SHA that `revision` names in `directory`.
    QString revision(const QString& directory, const QString& revision = QStringLiteral("HEAD")) const;

private:
    TemporaryFolder m_folder;
};
