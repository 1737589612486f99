// How the receipt of a run whose repository folder was moved or deleted is told, and what it says.
#include "Services/Cleanup/Interrupted/GoneRepository.h"

#include "Services/Cleanup/AdvisedCommand.h"
#include "Services/Cleanup/Interrupted/RecordedCommits.h"
#include "Services/Cleanup/Interrupted/RecordedWorktreePresence.h"
#include "Services/Cleanup/PutBack/IndexSnapshot.h"
#include "Services/Cleanup/PutBack/PutBackNote.h"
#include "Services/Git/GitPorcelainParser.h"
#include "Shared/Formatting/Sentences.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

using namespace std::chrono_literals;

namespace {

// The first 12 characters of the hash, as the receipt sentences show commits.
QString shortCommit(const QString& sha)
{
    return sha.left(12);
}

// Where the work was when the run stopped, as the record tells it.
QStringList workWhenStopped(const CleanupRunRecord& record)
{
    QStringList sentences;
    // The run's own commit when it made one; failing that, the commit it started at, but only when
    // the record says it was pushed. Otherwise no commit is named and only the vault sentence can
    // follow.
    const std::optional<QString> held = record.preservedCommitSHA ? record.preservedCommitSHA
                                                                  : record.pushed ? record.originalHeadSHA : std::nullopt;
    // Both a commit and a recovery branch are needed to say where the work is on a branch; without
    // either, only the Recovery Vault copies are told.
    if (held && record.recoveryBranch) {
        const QString subject = RecordedCommits::subject(record);
        // A record that names no remote is told as "origin".
        const QString remote = record.remoteName.value_or(QStringLiteral("origin"));
        // Three cases by the record: pushed; stopped while pushing, so the remote is unknown; or
        // stopped before any push.
        if (record.pushed)
            sentences << QStringLiteral("%1 was pushed to the remote branch %2/%3 (commit %4).")
                             .arg(subject, remote, *record.recoveryBranch, shortCommit(*held));
        else if (record.stage == CleanupStage::pushing)
            sentences << QStringLiteral("%1 was committed as %2 on the recovery branch %3 of that repository; whether "
                                        "its push reached the remote %4 could not be checked.")
                             .arg(subject, shortCommit(*held), *record.recoveryBranch, remote);
        else
            sentences << QStringLiteral("%1 was committed as %2 on the recovery branch %3 of that repository; it was "
                                        "not pushed.")
                             .arg(subject, shortCommit(*held), *record.recoveryBranch);
        // A second commit sentence is added only when RecordedCommits has one to tell.
        if (const QString other = RecordedCommits::otherCommit(record); !other.isEmpty())
            sentences << other;
    }
    // Told even when no branch sentence was made, since the vault copies stand apart from the
    // branch.
    if (!record.recoveryVaultPaths.isEmpty())
        sentences << QStringLiteral("%1 local-only file(s) were copied to the Recovery Vault.").arg(record.recoveryVaultPaths.size());
    return sentences;
}

} // namespace

bool GoneRepository::isGone(const CleanupRunRecord& record)
{
    // While either folder still exists, the repository is not taken as gone.
    if (QFileInfo::exists(record.repositoryRoot) || QFileInfo::exists(record.worktreePath))
        return false;
    // cleanPath drops a trailing slash first, so "/a/repo/" yields the parent "/a" and not
    // "/a/repo" itself.
    const QString parent = QFileInfo(QDir::cleanPath(record.repositoryRoot)).path();
    const auto parentDevice = folderDevice(parent);
    // The parent must be a folder whose device is known; when the worktree's device was recorded
    // it must match, so an empty mount point of a drive that is away, on another device, does not
    // count as gone.
    return QFileInfo(parent).isDir() && parentDevice && (!record.worktreeDevice || *record.worktreeDevice == *parentDevice);
}

QString GoneRepository::note(const CleanupRunRecord& record)
{
    QStringList sentences{QStringLiteral("The repository is no longer at %1 (moved or deleted), so the worktree %2 could not "
                                         "be looked at.")
                              .arg(record.repositoryRoot, record.worktreePath)};
    sentences << workWhenStopped(record);
    // The switch-back target is the start branch, else the start commit, else empty.
    if (record.recoveryBranch)
        sentences << QStringLiteral("If you moved the repository, its worktree may still be on the recovery branch %1: look "
                                    "there for the work and switch the worktree back to %2 yourself.")
                         .arg(*record.recoveryBranch, record.originalBranch.value_or(record.originalHeadSHA.value_or(QString())));
    return Sentences::joined(sentences);
}

bool GoneRepository::unreachableFromWorktree(const CleanupRunRecord& record)
{
    // exists() accepts ".git" as a file or a folder; the recorded repository must not be a folder.
    return !QFileInfo(record.repositoryRoot).isDir() && QFileInfo(record.worktreePath).isDir()
        && QFileInfo::exists(QDir(record.worktreePath).filePath(QStringLiteral(".git")));
}

QString GoneRepository::unreachableNote(const CleanupRunRecord& record)
{
    QStringList sentences{QStringLiteral("The repository is no longer at %1 (moved or deleted), so git cannot reach it from "
                                         "the worktree %2, which was left as it is.")
                              .arg(record.repositoryRoot, record.worktreePath)};
    sentences << workWhenStopped(record);
    sentences << QStringLiteral("If you moved the repository, reconnect the worktree to it, and the next start of Tallowmere "
                                "puts the worktree back on %1.")
                     .arg(PutBackNote::startName(record.originalBranch, record.originalHeadSHA));
    return Sentences::joined(sentences);
}

QString GoneRepository::repairCommand(const CleanupRunRecord& record)
{
    // The path is quoted so that a worktree path with spaces stays one argument.
    return QStringLiteral("git worktree repair ") + AdvisedCommand::quoted(record.worktreePath);
}

std::optional<CleanupRunRecord> GoneRepository::reconnected(const GitCommandRunner& git, const CleanupRunRecord& record)
{
    // Only records whose recorded repository folder is missing and whose worktree still holds
    // ".git" are looked up again.
    if (!unreachableFromWorktree(record))
        return std::nullopt;
    const auto listing = git.run({QStringLiteral("worktree"), QStringLiteral("list"), QStringLiteral("--porcelain"),
                                  QStringLiteral("-z")},
                                 record.worktreePath, 20s);
    // A git failure leaves the result absent, so the record keeps waiting rather than taking a
    // guessed folder.
    if (!listing || listing->exitCode != 0)
        return std::nullopt;
    // The main folder comes first.
    const QList<GitWorktreeEntry> entries = GitPorcelainParser::parseWorktreeList(listing->standardOutput);
    // An empty listing, or a first entry that is not a folder, gives no new main folder.
    if (entries.isEmpty() || !QFileInfo(entries.front().path).isDir())
        return std::nullopt;
    CleanupRunRecord moved = record;
    // Only the main folder and, below, the index path change; every other field is copied from the
    // record.
    moved.repositoryRoot = entries.front().path;
    // The index snapshot is written back where git now keeps the index.
    if (record.indexPath) {
        auto index = IndexSnapshot::location(git, record.worktreePath);
        // Without the index's new place the whole result is absent, so no record keeps a stale
        // index path.
        if (!index)
            return std::nullopt;
        moved.indexPath = *index;
    }
    return moved;
}
