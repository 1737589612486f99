// How the receipt of a run whose repository folder was moved or deleted is told, and what it says.
#include "Services/Cleanup/Interrupted/GoneRepository.h"

#include "Services/Cleanup/Interrupted/RecordedWorktreePresence.h"
#include "Shared/Formatting/Sentences.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

QString shortCommit(const QString& sha)
{
    return sha.left(12);
}

} // namespace

bool GoneRepository::isGone(const CleanupRunRecord& record)
{
    if (QFileInfo::exists(record.repositoryRoot) || QFileInfo::exists(record.worktreePath))
        return false;
    const QString parent = QFileInfo(QDir::cleanPath(record.repositoryRoot)).path();
    const auto parentDevice = folderDevice(parent);
    return QFileInfo(parent).isDir() && parentDevice && (!record.worktreeDevice || *record.worktreeDevice == *parentDevice);
}

QString GoneRepository::note(const CleanupRunRecord& record)
{
    QStringList sentences{QStringLiteral("The repository is no longer at %1 (moved or deleted), so the worktree %2 could not "
                                         "be looked at.")
                              .arg(record.repositoryRoot, record.worktreePath)};
    const std::optional<QString> held = record.preservedCommitSHA ? record.preservedCommitSHA
                                                                  : record.pushed ? record.originalHeadSHA : std::nullopt;
    if (held && record.recoveryBranch) {
        if (record.pushed)
            sentences << QStringLiteral("The work was pushed to the remote branch %1/%2 (commit %3).")
                             .arg(record.remoteName.value_or(QStringLiteral("origin")), *record.recoveryBranch, shortCommit(*held));
        else
            sentences << QStringLiteral("The work was committed as %1 on the recovery branch %2 of that repository; it was "
                                        "not pushed.")
                             .arg(shortCommit(*held), *record.recoveryBranch);
    }
    if (!record.recoveryVaultPaths.isEmpty())
        sentences << QStringLiteral("%1 local-only file(s) were copied to the Recovery Vault.").arg(record.recoveryVaultPaths.size());
    if (record.recoveryBranch)
        sentences << QStringLiteral("If you moved the repository, its worktree may still be on the recovery branch %1: look "
                                    "there for the work and switch the worktree back to %2 yourself.")
                         .arg(*record.recoveryBranch, record.originalBranch.value_or(record.originalHeadSHA.value_or(QString())));
    return Sentences::joined(sentences);
}
