// Cleanup run: reads `remote.*.gh-resolved` and orders the remotes as gh does.
#include "Services/Cleanup/Run/GitHubDefaultRepository.h"

#include "Services/Git/GitConfigMatches.h"
#include "Shared/Foundation/PathBytes.h"

#include <algorithm>

namespace {

// A config key names a remote only between these two ends. A key no longer than both together
// names none and is skipped.
const QByteArray prefix = "remote.";
const QByteArray suffix = ".gh-resolved";

// gh's own ranking of remote names, higher first; equal ones keep git's order.
int rank(const QString& name)
{
    // Names are compared case-insensitively, so "Origin" ranks as origin: upstream 3, github 2,
    // origin 1, any other 0.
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
    // A stable sort on descending rank keeps git's order among equal ranks: [origin, fork,
    // upstream] becomes [upstream, origin, fork].
    std::ranges::stable_sort(remotes, [](const GitRemote& left, const GitRemote& right) {
        return rank(left.name) > rank(right.name);
    });
    return remotes;
}

} // namespace

Result<GitHubDefaultRepository> GitHubDefaultRepository::read(const GitCommandRunner& git, const QString& folder,
                                                              std::stop_token stop)
{
    const auto matches = GitConfigMatches::read(git, folder, QStringLiteral("^remote\\..*\\.gh-resolved$"), std::move(stop));
    if (!matches)
        return std::unexpected(matches.error());
    GitHubDefaultRepository found;
    // A later value of a remote replaces an earlier one.
    for (const auto& [key, value] : *matches) {
        if (!key.startsWith(prefix) || !key.endsWith(suffix) || key.size() <= prefix.size() + suffix.size())
            continue;
        // The name is everything between the two ends, so its dots stay:
        // "remote.my.fork.gh-resolved" gives the remote "my.fork".
        const QString remote = PathBytes::decode(key.mid(prefix.size(), key.size() - prefix.size() - suffix.size()));
        // Dropping the earlier mark before appending keeps one mark per remote, with the last
        // value read winning.
        found.marks.removeIf([&remote](const Mark& mark) { return mark.remote == remote; });
        found.marks.append({remote, QString::fromUtf8(value).trimmed()});
    }
    return found;
}

std::optional<GitHubDefaultRepository::Mark> GitHubDefaultRepository::markIn(const QList<GitRemote>& remotes) const
{
    for (const GitRemote& remote : inGhOrder(remotes)) {
        // A remote whose value is empty counts as unmarked, so the search moves on to the next
        // remote in gh's order.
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
    // A mark that is not "base" names a repository rather than a remote, so it gives absent
    // instead of falling back to gh's order.
    if (const auto mark = markIn(remotes))
        return mark->value == QLatin1String("base") ? std::optional(mark->remote) : std::nullopt;
    // No remote is marked, so the first remote in gh's order is taken; with no remotes the answer
    // is absent.
    const QList<GitRemote> ordered = inGhOrder(remotes);
    return ordered.isEmpty() ? std::nullopt : std::optional(ordered.first().name);
}
