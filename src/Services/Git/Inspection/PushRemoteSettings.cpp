// Git inspection: reads `branch.*.pushRemote`, `remote.pushDefault`, `branch.*.remote`, the
// branches' upstreams and `push.default` at once.
#include "Services/Git/Inspection/PushRemoteSettings.h"

#include "Shared/Foundation/PathBytes.h"

#include <algorithm>
#include <chrono>

namespace {

using namespace std::chrono_literals;

constexpr auto ConfigTimeout = 20s;

} // namespace

Result<PushRemoteSettings> PushRemoteSettings::read(const GitCommandRunner& git, const QString& folder,
                                                    std::stop_token stop)
{
    // git prints the section and the setting in lower case, a branch's name as it is.
    const QStringList arguments{QStringLiteral("config"), QStringLiteral("--null"), QStringLiteral("--get-regexp"),
                                QStringLiteral("^(remote\\.pushdefault|push\\.default|branch\\..*\\.(pushremote|remote|merge))$")};
    auto result = git.run(arguments, folder, ConfigTimeout, false, std::move(stop));
    PushRemoteSettings settings;
    // git config exits 1 when nothing matches.
    if (result && result->exitCode == 1 && result->standardOutput.isEmpty())
        return settings;
    result = GitCommandRunner::checked(arguments, std::move(result));
    if (!result)
        return std::unexpected(result.error());
    // "<name>\n<value>\0" each; a setting written without "=" has no value and names nothing.
    for (const QByteArray& entry : result->standardOutput.split('\0')) {
        const qsizetype newline = entry.indexOf('\n');
        if (newline <= 0)
            continue;
        const QByteArray name = entry.left(newline);
        const QByteArray value = entry.mid(newline + 1);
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
    const QByteArray section = branch ? "branch." + encoded + '.' : QByteArray();
    QList<QByteArray> names;
    if (branch)
        names.append(section + "pushremote");
    names.append("remote.pushdefault");
    if (branch && pushesToBranchRemote(section, "refs/heads/" + encoded))
        names.append(section + "remote");
    // The first that is set decides, as git's own push takes it.
    for (const QByteArray& name : names) {
        const auto value = m_values.constFind(name);
        if (value == m_values.cend() || value->isEmpty() || *value == QLatin1String("."))
            continue;
        return *value;
    }
    return fallback;
}

bool PushRemoteSettings::pushesToBranchRemote(const QByteArray& section, const QByteArray& branchRef) const
{
    const QString mode = m_values.value("push.default");
    if (mode == QLatin1String("current") || mode == QLatin1String("upstream") || mode == QLatin1String("tracking"))
        return true;
    // git compares the upstream as written: "fix" is not "refs/heads/fix".
    const QList<QByteArray> upstreams = m_merges.value(section);
    return std::ranges::all_of(upstreams, [&](const QByteArray& upstream) { return upstream == branchRef; });
}

std::optional<QString> PushRemoteSettings::defaultRemote(const QList<GitRemote>& remotes)
{
    if (remotes.size() == 1)
        return remotes.first().name;
    for (const GitRemote& remote : remotes)
        if (remote.name == QLatin1String("origin"))
            return remote.name;
    return std::nullopt;
}
