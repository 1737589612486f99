// Running git: reads `remote.*.gh-resolved` and takes a repository among the remotes as gh does.
#include "Services/Git/GitHubDefaultRepository.h"

#include "Models/GitRemoteURL.h"
#include "Services/Git/GitConfigMatches.h"
#include "Shared/Foundation/PathBytes.h"

#include <algorithm>

namespace {

// The remote's name is whatever lies between these two ends. The key is cut at both ends rather
// than split on dots, so a remote named "a.b" survives whole.
const QByteArray prefix = "remote.";
const QByteArray suffix = ".gh-resolved";

// gh's own ranking of remote names, higher first; equal ones keep git's order.
int rank(const QString& name)
{
    // Ranking ignores case, so "Upstream" ranks as "upstream".
    const QString lower = name.toLower();
    if (lower == QLatin1String("upstream"))
        return 3;
    if (lower == QLatin1String("github"))
        return 2;
    if (lower == QLatin1String("origin"))
        return 1;
    return 0;
}

// Owner and name from the first of the remote's addresses that names one. Where neither does, an
// empty address is passed on.
std::optional<QString> repositoryOf(const GitRemote& remote)
{
    return GitRemoteURL::ownerAndName(GitHubDefaultRepository::repositoryAddress(remote).value_or(QString()));
}

QList<GitRemote> inGhOrder(QList<GitRemote> remotes)
{
    // The sort is stable, so remotes of equal rank keep git's order. For example, [origin, fork,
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
    // The pattern is anchored at both ends, so only the gh-resolved keys of remotes match. A
    // failed query fails the whole read.
    const auto matches = GitConfigMatches::read(git, folder, QStringLiteral("^remote\\..*\\.gh-resolved$"), std::move(stop));
    if (!matches)
        return std::unexpected(matches.error());
    GitHubDefaultRepository found;
    // A later value of a remote replaces an earlier one.
    for (const auto& [key, value] : *matches) {
        // The size check requires at least one character of remote name. Without it
        // "remote.gh-resolved" (18 characters) would pass, since its prefix and suffix overlap.
        if (!key.startsWith(prefix) || !key.endsWith(suffix) || key.size() <= prefix.size() + suffix.size())
            continue;
        const QString remote = PathBytes::decode(key.mid(prefix.size(), key.size() - prefix.size() - suffix.size()));
        // Removing and then appending leaves at most one mark per remote, holding its last value.
        // That remote moves to the end of the list.
        found.marks.removeIf([&remote](const Mark& mark) { return mark.remote == remote; });
        found.marks.append({remote, QString::fromUtf8(value).trimmed()});
    }
    return found;
}

std::optional<GitHubDefaultRepository::Mark> GitHubDefaultRepository::markIn(const QList<GitRemote>& remotes) const
{
    // Remotes are taken in gh's order; each one's first non-empty mark wins. An empty value counts
    // as unmarked, and marks on remotes missing from `remotes` are never returned.
    for (const GitRemote& remote : inGhOrder(remotes)) {
        const auto mark = std::ranges::find_if(marks, [&remote](const Mark& candidate) {
            return candidate.remote == remote.name && !candidate.value.isEmpty();
        });
        if (mark != marks.end())
            return *mark;
    }
    return std::nullopt;
}

std::optional<GitHubDefaultRepository::Choice> GitHubDefaultRepository::choiceAmong(const QList<GitRemote>& remotes,
                                                                                 const KnownHosts& knownHosts) const
{
    if (const auto mark = markIn(remotes)) {
        // Any value but "base" is read as the repository itself. A malformed value still yields a
        // choice, with its repository absent.
        if (mark->value != QLatin1String("base"))
            return Choice{mark->remote, markedRepository(mark->value), mark};
        // markIn only returns marks whose remote is in `remotes`, so this search always finds one.
        const auto remote = std::ranges::find_if(remotes, [&](const GitRemote& candidate) { return candidate.name == mark->remote; });
        return Choice{mark->remote, repositoryOf(*remote), mark};
    }
    const QList<GitRemote> ordered = inGhOrder(remotes);
    if (ordered.isEmpty())
        return std::nullopt;
    QList<GitRemote> naming = ordered;
    // Only remotes whose fetch or push address names a repository remain, still in gh's order.
    naming.removeIf([](const GitRemote& remote) { return !repositoryAddress(remote); });
    if (naming.isEmpty())
        return Choice{ordered.first().name, std::nullopt, std::nullopt};
    const auto hostOf = [](const GitRemote& remote) {
        return GitRemoteURL::host(repositoryAddress(remote).value_or(QString())).value_or(QString());
    };
    // On one host, gh's hosts change nothing: it takes the first, or, naming none, none at all.
    const bool oneHost = std::ranges::all_of(naming, [&](const GitRemote& remote) {
        return hostOf(remote).compare(hostOf(naming.first()), Qt::CaseInsensitive) == 0;
    });
    // knownHosts is called at most once, and only where the hosts differ.
    if (!oneHost && knownHosts) {
        const QStringList hosts = knownHosts();
        const auto known = std::ranges::find_if(naming, [&](const GitRemote& remote) {
            return hosts.contains(hostOf(remote), Qt::CaseInsensitive);
        });
        if (known != naming.end())
            return Choice{known->name, repositoryOf(*known), std::nullopt};
    }
    return Choice{naming.first().name, repositoryOf(naming.first()), std::nullopt};
}

std::optional<QString> GitHubDefaultRepository::repositoryAddress(const GitRemote& remote)
{
    // The fetch address is tried before the push address.
    for (const QString& address : {remote.fetchURL, remote.pushURL}) {
        if (GitRemoteURL::ownerAndName(address))
            return address;
    }
    return std::nullopt;
}

std::optional<QString> GitHubDefaultRepository::addressOf(const QList<GitRemote>& remotes, const Choice& choice)
{
    if (choice.mark && choice.mark->value.count(QLatin1Char('/')) == 2)
        return QStringLiteral("https://") + choice.mark->value;
    const auto remote = std::ranges::find_if(remotes, [&](const GitRemote& candidate) { return candidate.name == choice.remote; });
    return remote == remotes.end() ? std::nullopt : repositoryAddress(*remote);
}

std::optional<QString> GitHubDefaultRepository::markedRepository(const QString& value)
{
    const QStringList parts = value.split(QLatin1Char('/'));
    // The value needs two or three parts, none of them empty, so "a//b" is rejected. The last two
    // parts are kept: "host/o/r" gives "o/r".
    if ((parts.size() != 2 && parts.size() != 3) || std::ranges::any_of(parts, &QString::isEmpty))
        return std::nullopt;
    return parts.mid(parts.size() - 2).join(QLatin1Char('/'));
}

std::optional<QString> GitHubDefaultRepository::pushedOwner(const QList<GitRemote>& remotes, const QString& remote)
{
    const auto named = std::ranges::find_if(remotes, [&](const GitRemote& candidate) { return candidate.name == remote; });
    // A `remote` that names no remote is read as an address itself. Only the push address is used
    // here, not repositoryAddress.
    const auto repository = GitRemoteURL::ownerAndName(named != remotes.end() ? named->pushURL : remote);
    if (!repository)
        return std::nullopt;
    // Section 0 is the owner: "o/r" gives "o".
    return repository->section(QLatin1Char('/'), 0, 0);
}

std::optional<bool> GitHubDefaultRepository::pushesTo(const QList<GitRemote>& remotes, const QString& remote,
                                                      const Choice& choice)
{
    const auto named = std::ranges::find_if(remotes, [&](const GitRemote& candidate) { return candidate.name == remote; });
    const QString pushAddress = named != remotes.end() ? named->pushURL : remote;
    const auto pushed = GitRemoteURL::ownerAndName(pushAddress);
    const auto chosen = std::ranges::find_if(remotes, [&](const GitRemote& candidate) { return candidate.name == choice.remote; });
    // The result is absent where the push names no repository, the choice has none, or the chosen
    // remote is not listed.
    if (!pushed || !choice.repository || chosen == remotes.end())
        return std::nullopt;
    const auto pushedHost = GitRemoteURL::host(pushAddress);
    const auto chosenHost = GitRemoteURL::host(repositoryAddress(*chosen).value_or(QString()));
    // Hosts are checked only where the chosen remote's host is known. A missing or different push
    // host then gives absent.
    if (chosenHost && (!pushedHost || pushedHost->compare(*chosenHost, Qt::CaseInsensitive) != 0))
        return std::nullopt;
    // Case is ignored, so "Owner/Repo" matches "owner/repo".
    return pushed->compare(*choice.repository, Qt::CaseInsensitive) == 0;
}
