// Cleanup run: reads `remote.*.gh-resolved` and orders the remotes as gh does.
#include "Services/Cleanup/Run/GitHubDefaultRepository.h"

#include "Shared/Foundation/PathBytes.h"

#include <algorithm>
#include <chrono>

namespace {

using namespace std::chrono_literals;

constexpr auto ConfigTimeout = 20s;
const QByteArray prefix = "remote.";
const QByteArray suffix = ".gh-resolved";

// gh's own ranking of remote names, higher first; equal ones keep git's order.
int rank(const QString& name)
{
    const QString lower = name.toLower();
    if (lower == QLatin1String("upstream"))
        return 3;
    if (lower == QLatin1String("github"))
        return 2;
    if (lower == QLatin1String("origin"))
        return 1;
    return 0;
}

QList<GitRemote> inGhOrder(QList<GitRemote> remotes)
{
    std::ranges::stable_sort(remotes, [](const GitRemote& left, const GitRemote& right) {
        return rank(left.name) > rank(right.name);
    });
    return remotes;
}

} // namespace

Result<GitHubDefaultRepository> GitHubDefaultRepository::read(const GitCommandRunner& git, const QString& folder,
                                                              std::stop_token stop)
{
    const QStringList arguments{QStringLiteral("config"), QStringLiteral("--null"), QStringLiteral("--get-regexp"),
                                QStringLiteral("^remote\\..*\\.gh-resolved$")};
    auto result = git.run(arguments, folder, ConfigTimeout, false, std::move(stop));
    GitHubDefaultRepository found;
    // git config exits 1 when nothing matches.
    if (result && result->exitCode == 1 && result->standardOutput.isEmpty())
        return found;
    result = GitCommandRunner::checked(arguments, std::move(result));
    if (!result)
        return std::unexpected(result.error());
    // "remote.<name>.gh-resolved\n<value>\0" each; a later value of a remote replaces an earlier one.
    for (const QByteArray& entry : result->standardOutput.split('\0')) {
        const qsizetype newline = entry.indexOf('\n');
        const QByteArray key = entry.left(newline);
        if (newline < 0 || !key.startsWith(prefix) || !key.endsWith(suffix) || key.size() <= prefix.size() + suffix.size())
            continue;
        const QString remote = PathBytes::decode(key.mid(prefix.size(), key.size() - prefix.size() - suffix.size()));
        const QString value = QString::fromUtf8(entry.mid(newline + 1)).trimmed();
        found.marks.removeIf([&remote](const Mark& mark) { return mark.remote == remote; });
        found.marks.append({remote, value});
    }
    return found;
}

std::optional<GitHubDefaultRepository::Mark> GitHubDefaultRepository::markIn(const QList<GitRemote>& remotes) const
{
    for (const GitRemote& remote : inGhOrder(remotes)) {
        const auto mark = std::ranges::find_if(marks, [&remote](const Mark& candidate) {
            return candidate.remote == remote.name && !candidate.value.isEmpty();
        });
        if (mark != marks.end())
            return *mark;
    }
    return std::nullopt;
}

std::optional<QString> GitHubDefaultRepository::remoteGhTakes(const QList<GitRemote>& remotes) const
{
    if (const auto mark = markIn(remotes))
        return mark->value == QLatin1String("base") ? std::optional(mark->remote) : std::nullopt;
    const QList<GitRemote> ordered = inGhOrder(remotes);
    return ordered.isEmpty() ? std::nullopt : std::optional(ordered.first().name);
}
