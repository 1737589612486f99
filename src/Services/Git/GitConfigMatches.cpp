// Git: runs `git config --null --get-regexp` and splits its "<name>\n<value>\0" records.
#include "Services/Git/GitConfigMatches.h"

#include <chrono>

namespace {

using namespace std::chrono_literals;

// The time limit handed to the runner for each `git config` query.
constexpr auto ConfigTimeout = 20s;

} // namespace

Result<QList<GitConfigMatches::Setting>> GitConfigMatches::read(const GitCommandRunner& git, const QString& folder,
                                                                const QString& pattern, std::stop_token stop)
{
    const QStringList arguments{QStringLiteral("config"), QStringLiteral("--null"), QStringLiteral("--get-regexp"), pattern};
    auto result = git.run(arguments, folder, ConfigTimeout, false, std::move(stop));
    QList<Setting> settings;
    // git config exits 1 when nothing matches.
    if (result && result->exitCode == 1 && result->standardOutput.isEmpty())
        return settings;
    // The no-match case is taken out first, so an exit code of 1 with empty output never reaches
    // checked.
    result = GitCommandRunner::checked(arguments, std::move(result));
    if (!result)
        return std::unexpected(result.error());
    // With --null each record ends in NUL, so the split leaves an empty last piece. For example,
    // "remote.origin.gh-resolved\nbase\0" gives the record and "". The newline check below skips
    // that piece.
    for (const QByteArray& record : result->standardOutput.split('\0')) {
        const qsizetype newline = record.indexOf('\n');
        // -1 means a name with no value, and 0 an empty name; both are skipped.
        if (newline <= 0)
            continue;
        // Only the first newline separates the name from the value, so any later newlines stay in
        // the value.
        settings.append({record.left(newline), record.mid(newline + 1)});
    }
    return settings;
}
