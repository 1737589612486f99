// Interrupted runs: names the commit of the index as staged and the commit of the files apart.
#include "Services/Cleanup/Interrupted/RecordedCommits.h"

bool RecordedCommits::onlyStaged(const CleanupRunRecord& record)
{
    return record.stagedCommitSHA && record.preservedCommitSHA == record.stagedCommitSHA;
}

QString RecordedCommits::subject(const CleanupRunRecord& record)
{
    return onlyStaged(record) ? QStringLiteral("What was staged before the cleanup") : QStringLiteral("The work");
}

QString RecordedCommits::otherCommit(const CleanupRunRecord& record)
{
    if (!record.stagedCommitSHA || !record.preservedCommitSHA)
        return {};
    if (onlyStaged(record))
        return QStringLiteral("The files as they are in the worktree were not committed.");
    return QStringLiteral("Its parent, commit %1, holds what was staged before the cleanup.").arg(record.stagedCommitSHA->left(12));
}
