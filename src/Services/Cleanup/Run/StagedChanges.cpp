// Cleanup run: reads `git diff` names, staged and unstaged, and picks the paths to stage.
#include "Services/Cleanup/Run/StagedChanges.h"

#include "Shared/Foundation/PathBytes.h"

using namespace std::chrono_literals;

namespace {

constexpr Seconds diffTimeout = 120s;

// Names only: no program a diff setting names runs, and every change is one path.
const QStringList namesOnly{QStringLiteral("--no-renames"), QStringLiteral("--ignore-submodules=none"),
                            QStringLiteral("--no-ext-diff"), QStringLiteral("--no-textconv"), QStringLiteral("-z")};

// With -z every field ends in a zero byte, so splitting leaves one empty piece at the end, dropped
// here; empty output gives an empty list.
QList<QByteArray> fields(const QByteArray& output)
{
    QList<QByteArray> pieces = output.split('\0');
    if (!pieces.isEmpty() && pieces.back().isEmpty())
        pieces.removeLast();
    return pieces;
}

} // namespace

Result<StagedChanges> StagedChanges::read(const GitCommandRunner& git, const QString& worktree)
{
    // The index against HEAD, as status and path pairs, such as "M\0a.txt\0D\0b.txt\0".
    const auto staged = git.runChecked(QStringList{QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-status")}
                                           + namesOnly,
                                       worktree, diffTimeout);
    if (!staged)
        return std::unexpected(staged.error());
    // The files against the index: paths only, one field each.
    const auto unstaged =
        git.runChecked(QStringList{QStringLiteral("diff"), QStringLiteral("--name-only")} + namesOnly, worktree, diffTimeout);
    if (!unstaged)
        return std::unexpected(unstaged.error());

    StagedChanges changes;
    const QList<QByteArray> pairs = fields(staged->standardOutput);
    // With renames off every status is followed by exactly one path, so fields go in pairs; an odd
    // last field is skipped by the bound.
    for (qsizetype at = 0; at + 1 < pairs.size(); at += 2) {
        const QString path = PathBytes::decode(pairs[at + 1]);
        // Only "D" counts as a staged deletion; any other status, such as "M" or "A", goes to
        // m_staged.
        if (pairs[at] == "D")
            changes.m_deleted.insert(path);
        else
            changes.m_staged.insert(path);
    }
    for (const QByteArray& path : fields(unstaged->standardOutput))
        changes.m_unstaged.insert(PathBytes::decode(path));
    return changes;
}

QString StagedChanges::stagedCommitMessage(const QString& commitMessage)
{
    return commitMessage + QStringLiteral("\n\nThe index as it was staged; the next commit holds the files as they were "
                                          "in the worktree.");
}

QStringList StagedChanges::toStage(const QStringList& tracked, const QStringList& untracked) const
{
    QStringList kept;
    // Untracked paths are appended unfiltered, after the kept tracked ones, in their given order.
    for (const QString& path : tracked) {
        if (!m_deleted.contains(path))
            kept.append(path);
    }
    return kept + untracked;
}

QStringList StagedChanges::versionsOnlyInIndex(const QStringList& paths) const
{
    QStringList only;
    for (const QString& path : paths) {
        // A path in both sets has a staged version unlike HEAD and a file unlike that version; a
        // path given twice appears once.
        if (m_staged.contains(path) && m_unstaged.contains(path) && !only.contains(path))
            only.append(path);
    }
    return only;
}
