/*
 * Wraps one inspected Worktree as a read-only QML value type. Plain fields and flags come straight
 * from the stored worktree, and ids, display branch and sizes are asked of it. The getters
 * declared without a body live in the .cpp file: they turn optional fields into null, enumerations
 * into raw strings, and nested records into maps and lists. Disposition and explanation are both
 * derived from the safety value, so changing the safety changes all three properties. worktree()
 * returns the whole record for C++ callers.
 */
#pragma once

#include "Models/Worktree.h"

#include <QtQml/qqmlregistration.h>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// One inspected worktree, as the detail pane and the review sheet read it. Enumerations are raw
// values (Format gives their titles); absent fields are null; nested facts are plain maps.
class WorktreeValue {
    Q_GADGET
    QML_VALUE_TYPE(worktree)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString path READ path CONSTANT)
    Q_PROPERTY(QString repositoryRoot READ repositoryRoot CONSTANT)
    Q_PROPERTY(QString repositoryName READ repositoryName CONSTANT)
    Q_PROPERTY(bool isMain READ isMain CONSTANT)
    Q_PROPERTY(bool isBare READ isBare CONSTANT)
    Q_PROPERTY(bool isLocked READ isLocked CONSTANT)
    Q_PROPERTY(QVariant lockReason READ lockReason CONSTANT)
    Q_PROPERTY(bool isPrunable READ isPrunable CONSTANT)
    Q_PROPERTY(QVariant branch READ branch CONSTANT)
    Q_PROPERTY(QString displayBranch READ displayBranch CONSTANT)
    Q_PROPERTY(bool isDetached READ isDetached CONSTANT)
    Q_PROPERTY(QVariant headSHA READ headSHA CONSTANT)
    Q_PROPERTY(QVariantMap status READ status CONSTANT)
    Q_PROPERTY(QVariant operationInProgress READ operationInProgress CONSTANT)
    Q_PROPERTY(bool submodulesDirty READ submodulesDirty CONSTANT)
    Q_PROPERTY(QVariantList ignoredEntries READ ignoredEntries CONSTANT)
    Q_PROPERTY(QVariantList remotes READ remotes CONSTANT)
    Q_PROPERTY(QVariantMap tracking READ tracking CONSTANT)
    Q_PROPERTY(QVariant pullRequest READ pullRequest CONSTANT)
    Q_PROPERTY(qint64 sizeBytes READ sizeBytes CONSTANT)
    Q_PROPERTY(bool sizeIsEstimated READ sizeIsEstimated CONSTANT)
    Q_PROPERTY(QString sizeText READ sizeText CONSTANT)
    Q_PROPERTY(QVariant lastActivity READ lastActivity CONSTANT)
    Q_PROPERTY(QString source READ source CONSTANT)
    Q_PROPERTY(bool isPinned READ isPinned CONSTANT)
    Q_PROPERTY(QString safety READ safety CONSTANT)
    Q_PROPERTY(QString disposition READ disposition CONSTANT)
    Q_PROPERTY(QString explanation READ explanation CONSTANT)
    Q_PROPERTY(bool isActive READ isActive CONSTANT)
    Q_PROPERTY(QVariant activityReason READ activityReason CONSTANT)
    Q_PROPERTY(QVariant inspectionError READ inspectionError CONSTANT)

public:
    WorktreeValue() = default;
    // Moves the worktree in; the value keeps no link to the caller's copy.
    explicit WorktreeValue(Worktree worktree) : m_worktree(std::move(worktree)) {}

    // Asks the worktree for its id, so the key stays whatever Worktree decides.
    QString id() const { return m_worktree.id(); }
    QString path() const { return m_worktree.path; }
    QString repositoryRoot() const { return m_worktree.repositoryRoot; }
    QString repositoryName() const { return m_worktree.repositoryName; }
    bool isMain() const { return m_worktree.isMain; }
    bool isBare() const { return m_worktree.isBare; }
    bool isLocked() const { return m_worktree.isLocked; }
    // Null unless the worktree carries a lock reason.
    QVariant lockReason() const;
    bool isPrunable() const { return m_worktree.isPrunable; }
    QVariant branch() const;
    // Worked out by the worktree, unlike branch, which is null when absent.
    QString displayBranch() const { return m_worktree.displayBranch(); }
    bool isDetached() const { return m_worktree.isDetached; }
    // Null when the worktree has no head SHA recorded.
    QVariant headSHA() const;
    // Counts and path lists of `git status`.
    QVariantMap status() const;
    // A raw string while a git operation is in progress, null otherwise.
    QVariant operationInProgress() const;
    bool submodulesDirty() const { return m_worktree.submodulesDirty; }
    // Each: name, relativePath, isDirectory, sizeBytes, sizeText, modifiedAt, classification.
    QVariantList ignoredEntries() const;
    // Each: name, fetchURL, pushURL, host, isGitHub.
    QVariantList remotes() const;
    // remoteName, upstreamBranch, ahead, behind, headIsRemotelyPreserved,
    // reachableFromDefaultBranch, defaultBranch, baseRef, uniqueCommitCount; optional ones read
    // null.
    QVariantMap tracking() const;
    // number, title, state, isDraft, url, headRefName, baseRefName, mergedAt, closedAt; or null.
    QVariant pullRequest() const;
    // The raw byte count; sizeIsEstimated says whether it is exact.
    qint64 sizeBytes() const { return m_worktree.sizeBytes; }
    bool sizeIsEstimated() const { return m_worktree.sizeIsEstimated; }
    // The estimated byte form of sizeBytes.
    QString sizeText() const;
    QVariant lastActivity() const;
    QString source() const;
    bool isPinned() const { return m_worktree.isPinned; }
    QString safety() const;
    // Derived from the safety, not stored, so it always agrees with safety().
    QString disposition() const;
    // Text derived from the safety, in step with safety() and disposition().
    QString explanation() const;
    bool isActive() const { return m_worktree.isActive; }
    QVariant activityReason() const;
    QVariant inspectionError() const;

    // Lets C++ code reach facts that have no QML property.
    const Worktree& worktree() const { return m_worktree; }
    // Two values are equal only when their whole worktrees compare equal.
    bool operator==(const WorktreeValue&) const = default;

private:
    // The only state; every getter derives from it.
    Worktree m_worktree;
};
