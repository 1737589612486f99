#pragma once

#include "ApplicationModel/Values/WorktreeValue.h"
#include "Models/Worktree.h"

#include <QDateTime>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

// One worktree as the detail pane shows it: every text chosen here, so the pane only lays it out.
// Rows are maps {label, value, style}; style is "monospaced", "selectable" (monospaced and
// selectable), "digits" (monospaced digits), "middle" (monospaced, one line, cut in the middle) or
// "plain".
class WorktreeDetailValue {
    Q_GADGET
    QML_VALUE_TYPE(worktreeDetail)
    Q_PROPERTY(WorktreeValue worktree READ worktree CONSTANT)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString path READ path CONSTANT)
    Q_PROPERTY(QString repositoryName READ repositoryName CONSTANT)
    // The disposition as its raw value.
    Q_PROPERTY(QString disposition READ disposition CONSTANT)
    Q_PROPERTY(QString explanation READ explanation CONSTANT)
    // Empty when absent.
    Q_PROPERTY(QString activityReason READ activityReason CONSTANT)
    Q_PROPERTY(QString inspectionError READ inspectionError CONSTANT)
    // Which files could not be compared without the repository's own filter (OwnFilterFiles), or
    // empty.
    Q_PROPERTY(QString uncomparedNote READ uncomparedNote CONSTANT)
    Q_PROPERTY(QVariantList gitStateRows READ gitStateRows CONSTANT)
    // Each: id, name, isDirectory, classTitle, sizeText, hint (empty when none).
    Q_PROPERTY(QVariantList ignoredEntries READ ignoredEntries CONSTANT)
    Q_PROPERTY(bool hasRemotes READ hasRemotes CONSTANT)
    // The remotes, then upstream, ahead / behind, default branch and whether the commits are on a remote.
    Q_PROPERTY(QVariantList remoteRows READ remoteRows CONSTANT)
    // "#12 · Draft", or empty without a pull request.
    Q_PROPERTY(QString pullRequestTitle READ pullRequestTitle CONSTANT)
    Q_PROPERTY(QString pullRequestUrl READ pullRequestUrl CONSTANT)
    Q_PROPERTY(bool isPinned READ isPinned CONSTANT)
    Q_PROPERTY(QString pinTitle READ pinTitle CONSTANT)
    // "protected", "inProgress", "unnameable" (a path that is not UTF-8, which the cleanup always
    // refuses), "review" (what the cleanup refuses lies in it: see reviewReasons) or "preserve":
    // which cleanup box the worktree gets.
    Q_PROPERTY(QString cleanupKind READ cleanupKind CONSTANT)
    // The sentence of the cleanup box.
    Q_PROPERTY(QString cleanupNote READ cleanupNote CONSTANT)
    Q_PROPERTY(bool canPreserveAndClean READ canPreserveAndClean CONSTANT)
    // Why the cleanup would refuse the worktree, one sentence each (see WorktreeReviewReasons).
    Q_PROPERTY(QStringList reviewReasons READ reviewReasons CONSTANT)

public:
    WorktreeDetailValue() = default;
    // `now` is what "Last activity" is measured from.
    explicit WorktreeDetailValue(Worktree worktree, QDateTime now = QDateTime::currentDateTimeUtc())
        : m_worktree(std::move(worktree)), m_now(std::move(now))
    {
    }

    WorktreeValue worktree() const { return WorktreeValue(m_worktree); }
    QString id() const { return m_worktree.id(); }
    QString path() const { return m_worktree.path; }
    QString repositoryName() const { return m_worktree.repositoryName; }
    QString disposition() const;
    QString explanation() const;
    QString activityReason() const { return m_worktree.activityReason.value_or(QString()); }
    QString inspectionError() const { return m_worktree.inspectionError.value_or(QString()); }
    QString uncomparedNote() const;
    QVariantList gitStateRows() const;
    QVariantList ignoredEntries() const;
    bool hasRemotes() const { return !m_worktree.remotes.isEmpty(); }
    QVariantList remoteRows() const;
    QString pullRequestTitle() const;
    QString pullRequestUrl() const;
    bool isPinned() const { return m_worktree.isPinned; }
    QString pinTitle() const;
    QString cleanupKind() const;
    QString cleanupNote() const;
    bool canPreserveAndClean() const;
    QStringList reviewReasons() const;

    bool operator==(const WorktreeDetailValue&) const = default;

private:
    Worktree m_worktree;
    QDateTime m_now;
};
