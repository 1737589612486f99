// Removal checks: finds the local refs that contain the commit and asks remotes by `ls-remote`.
#include "Services/Cleanup/RemovalChecks/RemoteCommitCheck.h"

#include "Shared/Formatting/Sentences.h"
#include "Shared/Foundation/ParallelWork.h"

#include <QByteArrayList>
#include <QSet>
#include <QStringList>

#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr Seconds localRefsTimeout = 60s;

// The commits this repository's refs point at that contain `commit` (the commit itself among
// them), and the remotes whose remote-tracking refs are among those refs.
struct ContainingRefs {
    QSet<QByteArray> tips;
    QStringList remotes;
};

std::optional<ContainingRefs> containingRefs(const GitCommandRunner& git, const Worktree& worktree, const QString& commit)
{
    const auto listed = git.run({QStringLiteral("for-each-ref"), QStringLiteral("--contains"), commit,
                                 QStringLiteral("--format=%(objectname) %(refname)")},
                                worktree.path, localRefsTimeout);
    if (!listed || listed->exitCode != 0)
        return std::nullopt;
    ContainingRefs found;
    found.tips.insert(commit.toLatin1());
    for (const QByteArray& line : listed->standardOutput.split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space <= 0)
            continue;
        found.tips.insert(line.left(space));
        const QByteArray ref = line.mid(space + 1);
        // The remote whose refs these are: the longest name that prefixes them, so that "a/b"
        // is told from "a".
        const GitRemote* owner = nullptr;
        for (const GitRemote& remote : worktree.remotes) {
            const QByteArray prefix = "refs/remotes/" + remote.name.toUtf8() + '/';
            if (ref.startsWith(prefix) && (!owner || remote.name.size() > owner->name.size()))
                owner = &remote;
        }
        if (owner && !found.remotes.contains(owner->name))
            found.remotes.append(owner->name);
    }
    return found;
}

// Whether the remote's branches and tags, as it lists them now, point at one of `tips`; or why it
// did not answer.
std::expected<bool, RemoteFailure> remoteHoldsOneOf(const RemoteCommitCheck::AskRemote& askRemote, const QString& remote,
                                                    const QString& commit, const QSet<QByteArray>& tips,
                                                    std::stop_token stop)
{
    const RemoteAnswer listed = askRemote(remote,
                                          {QStringLiteral("ls-remote"), QStringLiteral("--heads"), QStringLiteral("--tags"),
                                           QStringLiteral("--"), remote},
                                          QStringLiteral("whether it still holds commit ") + commit.left(12), stop);
    if (!listed)
        return std::unexpected(listed.error());
    for (const QByteArray& line : listed->split('\n')) {
        // "<object>\t<ref>"; a peeled tag's line ("refs/tags/v1^{}") names the commit it tags.
        const qsizetype tab = line.indexOf('\t');
        if (tab > 0 && tips.contains(line.left(tab)))
            return true;
    }
    return false;
}

} // namespace

bool RemoteCommitCheck::isNeeded(const GitCommandRunner& git, const Worktree& worktree, const QString& commit)
{
    if (!worktree.isDetached)
        return true;
    const auto listed = git.run({QStringLiteral("for-each-ref"), QStringLiteral("--count=1"), QStringLiteral("--contains"),
                                 commit, QStringLiteral("--format=%(refname)"), QStringLiteral("refs/heads"),
                                 QStringLiteral("refs/tags")},
                                worktree.path, localRefsTimeout);
    return !listed || listed->exitCode != 0 || listed->standardOutput.trimmed().isEmpty();
}

RemoteCommitCheck::Outcome RemoteCommitCheck::ask(const GitCommandRunner& git, const Worktree& worktree,
                                                  const QString& commit, const AskRemote& askRemote)
{
    const auto containing = containingRefs(git, worktree, commit);
    if (!containing)
        return {};
    QStringList remotes = containing->remotes;
    // Remote-tracking refs kept under another name than their remote's say nothing of which
    // remote holds the commit: every remote is asked.
    if (remotes.isEmpty()) {
        for (const GitRemote& remote : worktree.remotes)
            remotes.append(remote.name);
    }
    if (const auto& preferred = worktree.tracking.remoteName; preferred && remotes.removeAll(*preferred) > 0)
        remotes.prepend(*preferred);
    // One confirmation settles it: the questions still waiting then end.
    std::stop_source settled;
    std::vector<std::expected<bool, RemoteFailure>> answers(size_t(remotes.size()), false);
    runInParallel(answers.size(), answers.size(), [&](size_t index) {
        answers[index] = remoteHoldsOneOf(askRemote, remotes[qsizetype(index)], commit, containing->tips, settled.get_token());
        if (answers[index] && *answers[index])
            settled.request_stop();
    });
    if (settled.stop_requested())
        return {Answer::holds, {}, std::nullopt};
    bool answered = false;
    Outcome outcome;
    for (size_t index = 0; index < answers.size(); ++index) {
        answered = answered || answers[index].has_value();
        if (!answers[index] && !outcome.silence) {
            outcome.silentRemote = remotes[qsizetype(index)];
            outcome.silence = answers[index].error();
        }
    }
    outcome.answer = answered ? Answer::doesNotConfirm : Answer::unanswered;
    return outcome;
}

QString RemoteCommitCheck::checkedAgainstLastFetchText(const QString& branch, const QString& remote,
                                                       const RemoteFailure& silence)
{
    QString what = silence.clause(remote);
    what[0] = what[0].toUpper();
    return Sentences::joined({what + QStringLiteral(", so the commits were checked against the last fetch: the local branch ")
                                  + branch + QStringLiteral(" keeps them"),
                              silence.advice(), silence.gitsWords()});
}
