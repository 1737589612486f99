// The read-only queries' runner: the drivers a repository's configuration defines, found and switched off.
#include "Services/Git/Inspection/ReadOnlyGitQueries.h"

#include "Services/Git/Index/WorktreeIndexEntries.h"
#include "Services/Git/Inspection/ConfiguredWorkTree.h"
#include "Shared/Foundation/FileIdentity.h"
#include "Shared/Foundation/FilePath.h"
#include "Shared/Foundation/PathBytes.h"

#include <QSet>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

// The filter drivers `directory`'s repository defines, to be switched off, or why no query may run
// there. `sameInEveryWorktree` null: for one worktree. Absent, for every worktree at once only,
// where each worktree must ask its own.
std::optional<Result<QStringList>> ownDrivers(const GitCommandRunner& git, const QString& directory,
                                              const std::function<bool(const QString&)>* sameInEveryWorktree,
                                              std::stop_token stop)
{
    const bool sharedByWorktrees = sameInEveryWorktree != nullptr;
    using namespace std::chrono_literals;
    // Each setting with its scope: what the repository's own files define (and include) is
    // "local" or "worktree"; the user's own settings and the environment's are left alone. For
    // every worktree at once the conditional includes are asked too: one whose condition may come
    // out otherwise in another worktree may hold different settings (a driver among them) there.
    // A work tree set in any scope is asked about below.
    const QStringList arguments{QStringLiteral("config"),    QStringLiteral("--includes"),
                                QStringLiteral("--show-scope"), QStringLiteral("--null"),
                                QStringLiteral("--name-only"), QStringLiteral("--get-regexp"),
                                sharedByWorktrees ? QStringLiteral("^((filter|includeif)\\.|core\\.worktree$)")
                                                  : QStringLiteral("^(filter\\.|core\\.worktree$)")};
    const auto result = git.run(arguments, directory, 20s, false, stop);
    // git config exits 1 when nothing matches.
    if (result && result->exitCode == 1 && result->standardOutput.isEmpty())
        return QStringList();
    if (auto checkedResult = GitCommandRunner::checked(arguments, result); !checkedResult) {
        if (sharedByWorktrees)
            return std::nullopt;
        return std::unexpected(checkedResult.error());
    }

    static const QSet<QString> userScopes{QStringLiteral("system"), QStringLiteral("global"), QStringLiteral("command")};
    const QList<QByteArray> fields = result->standardOutput.split('\0');
    QStringList drivers;
    bool setsWorkTree = false;
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        if (fields[i + 1] == "core.worktree") {
            if (sharedByWorktrees)
                return std::nullopt;
            setsWorkTree = true;
            continue;
        }
        // "includeif.<condition>.path"; the condition may itself hold dots.
        if (fields[i + 1].startsWith("includeif.")) {
            const QString key = QString::fromUtf8(fields[i + 1]);
            const qsizetype lastDot = key.lastIndexOf(QLatin1Char('.'));
            const qsizetype prefix = QStringLiteral("includeif.").size();
            if (key.toUtf8() != fields[i + 1] || lastDot <= prefix || !(*sameInEveryWorktree)(key.mid(prefix, lastDot - prefix)))
                return std::nullopt;
            continue;
        }
        const QString scope = QString::fromUtf8(fields[i]);
        if (userScopes.contains(scope))
            continue;
        const QString key = QString::fromUtf8(fields[i + 1]);
        // A name that does not survive as text could not be switched off by name.
        if (key.toUtf8() != fields[i + 1]) {
            if (sharedByWorktrees)
                return std::nullopt;
            return std::unexpected(Failure(TallowmereError::repositoryUnreadable(
                directory, QStringLiteral("Its configuration names a filter driver that cannot be switched off, "
                                          "so no query was run."))));
        }
        // "filter.<driver>.<setting>"; the driver's name may itself hold dots.
        const qsizetype lastDot = key.lastIndexOf(QLatin1Char('.'));
        const qsizetype prefix = QStringLiteral("filter.").size();
        if (lastDot <= prefix)
            continue;
        const QString driver = key.mid(prefix, lastDot - prefix);
        if (!drivers.contains(driver))
            drivers.append(driver);
    }
    if (setsWorkTree) {
        if (const auto elsewhere = ConfiguredWorkTree::elsewhere(git, directory, stop))
            return std::unexpected(Failure(TallowmereError::repositoryUnreadable(directory, *elsewhere)));
    }
    return drivers;
}

// The folder with every link resolved; empty when it cannot be resolved.
QByteArray resolved(const QString& path)
{
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(PathBytes::encode(path).constData(), nullptr), &std::free);
    return real ? QByteArray(real.get()) : QByteArray();
}

} // namespace

GitCommandRunner ReadOnlyGitQueries::runner(const GitCommandRunner& git, const QString& directory, std::stop_token stop)
{
    const Result<QStringList> drivers = *ownDrivers(git, directory, nullptr, stop);
    if (!drivers)
        return git.refusing(drivers.error());
    const GitCommandRunner copy = git.withFilterDriversOff(*drivers).matchingCaseOf(directory);
    // Where the index cannot be read at all, git status cannot enter a submodule either.
    const auto index = WorktreeIndexEntries::read(copy, directory, std::nullopt, stop);
    if (!index)
        return copy;
    return withSubmoduleDriversOff(copy, directory, index->gitlinks, std::move(stop));
}

std::optional<GitCommandRunner> ReadOnlyGitQueries::runnerOfRepository(
    const GitCommandRunner& git, const QString& directory, const std::function<bool(const QString&)>& sameInEveryWorktree,
    std::stop_token stop)
{
    const auto drivers = ownDrivers(git, directory, &sameInEveryWorktree, std::move(stop));
    if (!drivers || !*drivers)
        return std::nullopt;
    return git.withFilterDriversOff(**drivers);
}

GitCommandRunner ReadOnlyGitQueries::withSubmoduleDriversOff(const GitCommandRunner& git, const QString& folder,
                                                             const QStringList& gitlinks, std::stop_token stop)
{
    GitCommandRunner result = git;
    if (gitlinks.isEmpty())
        return result;
    const QByteArray top = resolved(folder);
    for (const QString& gitlink : gitlinks) {
        const QString submodule = FilePath::appending(folder, gitlink);
        // Not populated: git starts nothing there.
        if (!FileIdentity::of(FilePath::appending(submodule, QStringLiteral(".git"))))
            continue;
        // Each level lies strictly inside the one above it, so the descent ends.
        const QByteArray real = resolved(submodule);
        if (top.isEmpty() || !real.startsWith(top + '/'))
            continue;
        // The submodule's own drivers, and its own submodules'.
        result = runner(result, submodule, stop);
    }
    return result;
}
