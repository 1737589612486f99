// Draft pull request: asks the base's remote for its tip and fetches the tip's objects without moving a ref.
#include "Services/Cleanup/DraftPullRequest/RemoteBase.h"

#include "Services/Cleanup/DraftPullRequest/MergedCommits.h"

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Limit for the local `rev-parse` questions below; questions to the remote go through `ask`
// instead and take no limit from here.
constexpr auto LocalTimeout = 20s;

// True only where git ran and `rev-parse --verify --quiet <commit>^{commit}` exited 0, meaning the
// name resolves to a commit object in this repository. A run that could not start or was stopped
// counts as "not here".
bool isHere(const GitCommandRunner& git, const QString& folder, const QString& commit, std::stop_token stop)
{
    const auto asked = git.run({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                                commit + QStringLiteral("^{commit}")},
                               folder, LocalTimeout, false, std::move(stop));
    return asked && asked->exitCode == 0;
}

} // namespace

QString RemoteBase::trackingRef() const
{
    // For example, remote "origin" and branch "main" give "refs/remotes/origin/main".
    return QStringLiteral("refs/remotes/") + remote + QLatin1Char('/') + branch;
}

std::expected<std::optional<QString>, QString> RemoteBase::commit(const GitCommandRunner& git, const QString& folder,
                                                                  const std::optional<QString>& tracked,
                                                                  std::stop_token stop) const
{
    // The full ref name is given to `ls-remote` and compared whole below, so a branch such as
    // "x/main" is not taken for "main".
    const QString ref = QStringLiteral("refs/heads/") + branch;
    const QString purpose = QStringLiteral(", to tell whether a merged pull request holds this worktree's work");
    const RemoteAnswer listed =
        ask(remote, {QStringLiteral("ls-remote"), QStringLiteral("--heads"), QStringLiteral("--"), remote, ref},
            QStringLiteral("for its branch ") + branch + purpose);
    if (!listed)
        return std::unexpected(listed.error().described(remote));
    std::optional<QString> tip;
    // Each `ls-remote` line is "<commit>\t<ref>". The empty piece after the last line break has
    // one field and is skipped.
    for (const QByteArray& line : listed->split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // Only the exact ref counts, and only with a well-formed commit name. It is lowercased so
        // the name returned has one form. If several lines match, the last one wins.
        if (fields.size() == 2 && fields.at(1) == ref.toUtf8() && MergedCommits::isCommitName(QString::fromLatin1(fields.at(0))))
            tip = QString::fromLatin1(fields.at(0)).toLower();
    }
    // No fetch is needed in three cases. The remote has no such branch, and `tracked` is returned
    // as it is, possibly absent. Or the tip equals `tracked`. Or the tip's commit is already here.
    // `isHere` runs only when the first two tests fail.
    if (!tip || (tracked && tracked->compare(*tip, Qt::CaseInsensitive) == 0) || isHere(git, folder, *tip, stop))
        return tip ? tip : tracked;

    // The empty `--refmap=` keeps the command-line ref from updating any remote-tracking ref. Only
    // the objects arrive.
    const RemoteAnswer fetched = ask(
        remote,
        {QStringLiteral("fetch"), QStringLiteral("--quiet"), QStringLiteral("--no-write-fetch-head"), QStringLiteral("--refmap="),
         QStringLiteral("--no-tags"), QStringLiteral("--no-prune"), QStringLiteral("--recurse-submodules=no"),
         QStringLiteral("--no-auto-gc"), QStringLiteral("--no-write-commit-graph"), QStringLiteral("--"), remote, ref},
        QStringLiteral("for the commits of its branch ") + branch + purpose);
    if (!fetched)
        return std::unexpected(fetched.error().described(remote));
    // The branch may have moved on since it was asked: its tip then still has the one asked for.
    if (!isHere(git, folder, *tip, std::move(stop)))
        return std::unexpected(QStringLiteral("The remote ") + remote + QStringLiteral(" did not send the commit ") + *tip
                               + QStringLiteral(" of its branch ") + branch + QLatin1Char('.'));
    return tip;
}
