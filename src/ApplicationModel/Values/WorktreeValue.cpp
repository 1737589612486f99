/*
 * Implements the WorktreeValue getters that turn a Worktree's nested facts into QML-friendly
 * forms. Optional scalars become null through QmlValue::of. Enumerations become raw strings
 * through toRaw. The status, tracking, remote, ignored-entry and pull-request records become
 * QVariantMaps, and each list becomes a QVariantList of those maps. Every result is built fresh
 * from m_worktree on each read, so a QML binding that reads a property twice builds it twice.
 */
#include "ApplicationModel/Values/WorktreeValue.h"

#include "ApplicationModel/Values/QmlValue.h"
#include "Shared/Formatting/ByteFormatting.h"

QVariant WorktreeValue::lockReason() const { return QmlValue::of(m_worktree.lockReason); }
QVariant WorktreeValue::branch() const { return QmlValue::of(m_worktree.branch); }
QVariant WorktreeValue::headSHA() const { return QmlValue::of(m_worktree.headSHA); }
QVariant WorktreeValue::lastActivity() const { return QmlValue::of(m_worktree.lastActivity); }
QVariant WorktreeValue::activityReason() const { return QmlValue::of(m_worktree.activityReason); }
QVariant WorktreeValue::inspectionError() const { return QmlValue::of(m_worktree.inspectionError); }

QVariantMap WorktreeValue::status() const
{
    // The keys below are the ones QML reads. Renaming one breaks every binding that uses the old
    // name.
    const GitStatusSummary& status = m_worktree.status;
    return {
        {QStringLiteral("stagedCount"), status.stagedCount},
        {QStringLiteral("modifiedCount"), status.modifiedCount},
        {QStringLiteral("untrackedCount"), status.untrackedCount},
        {QStringLiteral("conflictedCount"), status.conflictedCount},
        {QStringLiteral("hasConflicts"), status.hasConflicts()},
        {QStringLiteral("changedPaths"), status.changedPaths},
        {QStringLiteral("untrackedPaths"), status.untrackedPaths},
        {QStringLiteral("ignoredPaths"), status.ignoredPaths},
    };
}

QVariant WorktreeValue::operationInProgress() const
{
    // Uses the converter overload, so an operation in progress reads as its raw string and none
    // reads as null.
    return QmlValue::of(m_worktree.operationInProgress, [](GitOperationInProgress operation) { return toRaw(operation); });
}

QVariantList WorktreeValue::ignoredEntries() const
{
    // Stays empty when there are no ignored entries, so QML gets [] and never null.
    QVariantList entries;
    for (const IgnoredEntry& entry : m_worktree.ignoredEntries) {
        entries.append(QVariantMap{
            {QStringLiteral("name"), entry.name},
            {QStringLiteral("relativePath"), entry.relativePath},
            {QStringLiteral("isDirectory"), entry.isDirectory},
            {QStringLiteral("sizeBytes"), entry.sizeBytes},
            {QStringLiteral("sizeText"), ByteFormatting::estimatedString(entry.sizeBytes)},
            {QStringLiteral("modifiedAt"), QmlValue::of(entry.modifiedAt)},
            {QStringLiteral("classification"), toRaw(entry.classification)},
        });
    }
    return entries;
}

QVariantList WorktreeValue::remotes() const
{
    // One map per remote, in the order the worktree lists them.
    QVariantList remotes;
    for (const GitRemote& remote : m_worktree.remotes) {
        remotes.append(QVariantMap{
            {QStringLiteral("name"), remote.name},
            {QStringLiteral("fetchURL"), remote.fetchURL},
            {QStringLiteral("pushURL"), remote.pushURL},
            {QStringLiteral("host"), QmlValue::of(remote.host())},
            {QStringLiteral("isGitHub"), remote.isGitHub()},
        });
    }
    return remotes;
}

QVariantMap WorktreeValue::tracking() const
{
    const RemoteTrackingState& tracking = m_worktree.tracking;
    // Always a map, even with no upstream; only its optional fields read as null.
    return {
        {QStringLiteral("remoteName"), QmlValue::of(tracking.remoteName)},
        {QStringLiteral("upstreamBranch"), QmlValue::of(tracking.upstreamBranch)},
        {QStringLiteral("ahead"), tracking.ahead},
        {QStringLiteral("behind"), tracking.behind},
        {QStringLiteral("headIsRemotelyPreserved"), tracking.headIsRemotelyPreserved},
        {QStringLiteral("reachableFromDefaultBranch"), tracking.reachableFromDefaultBranch},
        {QStringLiteral("defaultBranch"), QmlValue::of(tracking.defaultBranch)},
        {QStringLiteral("baseRef"), QmlValue::of(tracking.baseRef)},
        {QStringLiteral("uniqueCommitCount"), QmlValue::of(tracking.uniqueCommitCount)},
    };
}

QVariant WorktreeValue::pullRequest() const
{
    // The converter runs only when a pull request exists. Otherwise the whole property is null,
    // not an empty map.
    return QmlValue::of(m_worktree.pullRequest, [](const PullRequestInfo& pullRequest) {
        return QVariantMap{
            {QStringLiteral("number"), pullRequest.number},
            {QStringLiteral("title"), pullRequest.title},
            {QStringLiteral("state"), toRaw(pullRequest.state)},
            {QStringLiteral("isDraft"), pullRequest.isDraft},
            {QStringLiteral("url"), pullRequest.url},
            {QStringLiteral("headRefName"), pullRequest.headRefName},
            {QStringLiteral("baseRefName"), pullRequest.baseRefName},
            {QStringLiteral("mergedAt"), QmlValue::of(pullRequest.mergedAt)},
            {QStringLiteral("closedAt"), QmlValue::of(pullRequest.closedAt)},
        };
    });
}

QString WorktreeValue::sizeText() const
{
    return ByteFormatting::estimatedString(m_worktree.sizeBytes);
}

QString WorktreeValue::source() const { return toRaw(m_worktree.source); }
QString WorktreeValue::safety() const { return toRaw(m_worktree.safety); }
// The leading :: calls the free function that maps a safety to a disposition, not this member of
// the same name.
QString WorktreeValue::disposition() const { return toRaw(::disposition(m_worktree.safety)); }
// Likewise the free explanation() for the safety, not this member.
QString WorktreeValue::explanation() const { return ::explanation(m_worktree.safety); }
