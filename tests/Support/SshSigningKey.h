#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

// An SSH key pair made by the machine's own ssh-keygen, for commits that git signs with SSH.
namespace SshSigningKey {

inline QString keygen()
{
    return QStandardPaths::findExecutable(QStringLiteral("ssh-keygen"));
}

// Whether the machine has ssh-keygen, which git signs with.
inline bool available()
{
    return !keygen().isEmpty();
}

// Makes an ed25519 key pair without a passphrase at `privateKey` (the public key beside it, with
// ".pub"); false when ssh-keygen failed.
inline bool make(const QString& privateKey)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(keygen(), {"-q", "-t", "ed25519", "-N", "", "-C", "signing test", "-f", privateKey});
    return process.waitForFinished(30'000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
        && QFileInfo::exists(privateKey + ".pub");
}

} // namespace SshSigningKey
