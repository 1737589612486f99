#pragma once

#include "Support/ScopedEnvironmentVariable.h"
#include "Support/TemporaryFolder.h"

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <memory>

// The user's ssh configuration, for a test: OpenSSH's own ssh reads `config` instead of
// ~/.ssh/config (ssh takes the account's home from the password database, not $HOME, so a test
// cannot put a file there). For the life of the object the ssh found first on the PATH is a wrapper
// that runs the real one with "-F <config>", and records each call's arguments, one line each.
// Git is not affected where a repository names its own ssh command (GitHubForge::serve).
class UserSshConfig {
public:
    explicit UserSshConfig(const QByteArray& config)
    {
        const QString real = QStandardPaths::findExecutable(QStringLiteral("ssh"));
        const QString file = m_folder.write(QStringLiteral("config"), config);
        m_wrapper = m_folder.write(QStringLiteral("bin/ssh"), "#!/bin/sh\n"
                                                              "printf '%s\\n' \"$*\" >> \"$0.calls\"\n"
                                                              "exec '" + real.toUtf8() + "' -F '" + file.toUtf8()
                                                                  + "' \"$@\"\n");
        QFile::setPermissions(m_wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_path = std::make_unique<ScopedEnvironmentVariable>(
            "PATH", m_folder.filePath(QStringLiteral("bin")).toUtf8() + ':' + qgetenv("PATH"));
    }

    // Whether OpenSSH's ssh is installed at all (scripts/setup-packages installs it).
    static bool sshInstalled() { return !QStandardPaths::findExecutable(QStringLiteral("ssh")).isEmpty(); }

    // The arguments of each call, in order.
    QStringList calls() const
    {
        QFile file(m_wrapper + QStringLiteral(".calls"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList calls = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        calls.removeAll(QString());
        return calls;
    }

    // The file a test's `Match exec` may write to, to show it ran.
    QString filePath(const QString& name) const { return m_folder.filePath(name); }

private:
    TemporaryFolder m_folder;
    QString m_wrapper;
    std::unique_ptr<ScopedEnvironmentVariable> m_path;
};
