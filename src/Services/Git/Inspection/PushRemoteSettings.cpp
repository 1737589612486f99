// Git inspection: reads `branch.*.pushRemote`, `remote.pushDefault`, `branch.*.remote`, the
// branches' upstreams and `push.default` at once.
#include "Services/Git/Inspection/PushRemoteSettings.h"

#include "Services/Git/GitConfigMatches.h"
#include "Shared/Foundation/PathBytes.h"

#include <algorithm>

// A single config query gathers every setting that `remoteFor` and `pushesToBranchRemote` later
// consult.
Result<PushRemoteSettings> PushRemoteSettings::read(const GitCommandRunner& git, const QString& folder,
                                                    std::stop_token stop)
{
    // git prints the section and the setting in lower case, a branch's name as it is.
    const auto matches = GitConfigMatches::read(
        git, folder, QStringLiteral("^(remote\\.pushdefault|push\\.default|branch\\..*\\.(pushremote|remote|merge))$"),
        std::move(stop));
    if (!matches)
        return std::unexpected(matches.error());
    PushRemoteSettings settings;
    for (const auto& [name, value] : *matches) {
        // "branch.fix.merge" is chopped to "branch.fix.", the same key `remoteFor` builds as
        // `section`. The values stay bytes so they can be compared with the ref exactly.
        if (name.startsWith("branch.") && name.endsWith(".merge"))
            settings.m_merges[name.chopped(5)].append(value);
        else
            settings.m_values.insert(name, PathBytes::decode(value));
    }
    return settings;
}

std::optional<QString> PushRemoteSettings::remoteFor(const std::optional<QString>& branch,
                                                     const std::optional<QString>& fallback) const
{
    const QByteArray encoded = branch ? PathBytes::encode(*branch) : QByteArray();
    // Without a branch, only `remote.pushdefault` is consulted before the fallback.
    const QByteArray section = branch ? "branch." + encoded + '.' : QByteArray();
    QList<QByteArray> names;
    if (branch)
        names.append(section + "pushremote");
    names.append("remote.pushdefault");
    // `branch.<name>.remote` is considered only when the push mode or the branch's upstreams allow
    // it.
    if (branch && pushesToBranchRemote(section, "refs/heads/" + encoded))
        names.append(section + "remote");
    // The first that is set decides, as git's own push takes it.
    for (const QByteArray& name : names) {
        const auto value = m_values.constFind(name);
        // An empty value or "." passes the choice to the next name. For example, a pushremote of
        // "." followed by a pushdefault of "origin" gives "origin".
        if (value == m_values.cend() || value->isEmpty() || *value == QLatin1String("."))
            continue;
        return *value;
    }
    // The fallback is returned when none of the settings names a remote.
    return fallback;
}

bool PushRemoteSettings::pushesToBranchRemote(const QByteArray& section, const QByteArray& branchRef) const
{
    const QString mode = m_values.value("push.default");
    // These modes push to the branch's remote whatever its upstream is.
    if (mode == QLatin1String("current") || mode == QLatin1String("upstream") || mode == QLatin1String("tracking"))
        return true;
    // git compares the upstream as written: "fix" is not "refs/heads/fix".
    const QList<QByteArray> upstreams = m_merges.value(section);
    // This is true for a branch with no merge setting, since `all_of` on an empty list holds. For
    // branch "fix" with merge "refs/heads/fix" it is true; with "refs/heads/main" it is false.
    return std::ranges::all_of(upstreams, [&](const QByteArray& upstream) { return upstream == branchRef; });
}

std::optional<QString> PushRemoteSettings::defaultRemote(const QList<GitRemote>& remotes)
{
    // A lone remote is chosen whatever its name. Among several, only one named "origin" is chosen;
    // otherwise there is none.
    if (remotes.size() == 1)
        return remotes.first().name;
    for (const GitRemote& remote : remotes)
        if (remote.name == QLatin1String("origin"))
            return remote.name;
    return std::nullopt;
}
