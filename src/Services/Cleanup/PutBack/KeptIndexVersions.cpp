// Put-back: writes the index's tree under the ref, asks git for its objects, lists what changed.
#include "Services/Cleanup/PutBack/KeptIndexVersions.h"

#include "Services/Git/Index/GitIndexReader.h"
#include "Shared/Foundation/Json.h"
#include "Shared/Foundation/PathBytes.h"

using namespace std::chrono_literals;

namespace {

// Writing a tree or checking many objects in a large repository may take longer than a simple
// query.
constexpr Seconds gitTimeout = 60s;

} // namespace

// One ref per run, named by the run's id, so two runs never share a ref.
QString KeptIndexVersions::refName(const QUuid& run)
{
    return QStringLiteral("refs/tallowmere/kept-index/") + Json::uuidString(run);
}

Result<void> KeptIndexVersions::keep(const GitCommandRunner& git, const QString& worktree, const QString& ref)
{
    // `write-tree` stores the index as tree objects and prints the name of the top tree; an index
    // with unmerged entries makes it fail.
    const auto tree = git.runChecked({QStringLiteral("write-tree")}, worktree, gitTimeout);
    if (!tree)
        return std::unexpected(tree.error());
    // `trimmed` drops the newline git prints after the name.
    const QString name = QString::fromLatin1(tree->standardOutput).trimmed();
    // `update-ref` creates the ref or moves it if it already exists.
    if (auto updated = git.runChecked({QStringLiteral("update-ref"), ref, name}, worktree, gitTimeout); !updated)
        return std::unexpected(updated.error());
    return {};
}

// The outcome of `update-ref -d` is ignored, so a ref that is already gone, or any other failure,
// reports nothing.
void KeptIndexVersions::drop(const GitCommandRunner& git, const QString& folder, const QString& ref)
{
    (void)git.run({QStringLiteral("update-ref"), QStringLiteral("-d"), ref}, folder, gitTimeout);
}

Result<std::optional<QString>> KeptIndexVersions::missingObject(const GitCommandRunner& git, const QString& worktree,
                                                                const IndexSnapshot& snapshot)
{
    // A snapshot of no index names no object, so nothing can be missing.
    if (!snapshot.bytes())
        return std::optional<QString>();
    const auto names = GitIndexReader::objectNames(*snapshot.bytes());
    // Entries that cannot be read here, or an index with none, give no answer rather than a
    // failure.
    if (!names || names->isEmpty())
        return std::optional<QString>();
    // `--batch-check` reads one object name per line.
    QByteArray input;
    for (const QByteArray& name : *names)
        input += name + '\n';
    const auto checked = git.runCheckedWithInput({QStringLiteral("cat-file"), QStringLiteral("--batch-check")}, input, worktree,
                                                 gitTimeout);
    if (!checked)
        return std::unexpected(checked.error());
    // Git answers a line per name and ends the line of an absent object with " missing"; dropping
    // those 8 characters leaves the name. Only the first such object is reported.
    for (const QByteArray& line : checked->standardOutput.split('\n')) {
        if (line.endsWith(" missing"))
            return std::optional<QString>(QString::fromLatin1(line.first(line.size() - 8)));
    }
    return std::optional<QString>();
}

// `diff-index --cached` compares the index with the tree the ref names, and `-z` separates the
// paths with NUL bytes. A git failure gives an empty list, the same as no change.
QStringList KeptIndexVersions::pathsChangedSince(const GitCommandRunner& git, const QString& worktree, const QString& ref)
{
    const auto listed = git.run({QStringLiteral("diff-index"), QStringLiteral("--cached"), QStringLiteral("--no-renames"),
                                 QStringLiteral("--name-only"), QStringLiteral("-z"), ref, QStringLiteral("--")},
                                worktree, gitTimeout);
    QStringList paths;
    if (!listed || listed->exitCode != 0)
        return paths;
    // The split also yields an empty piece after the final NUL, which is skipped.
    for (const QByteArray& path : listed->standardOutput.split('\0')) {
        if (!path.isEmpty())
            paths << PathBytes::decode(path);
    }
    return paths;
}
