// Cleanup run: lists and inspects the worktree again, surveys it, asks the remote; first stop wins.
#include "Services/Cleanup/Run/CleanupPreflight.h"

#include "Services/Cleanup/AdvisedCommand.h"
#include "Services/Cleanup/CleanupPlan.h"
#include "Services/Cleanup/DraftPullRequest/DraftPullRequestCheck.h"
#include "Services/Cleanup/RemovalChecks/RemoteCommitCheck.h"
#include "Services/Cleanup/RemovalChecks/WorktreeSurvey.h"
#include "Services/Cleanup/Run/DraftBaseBranch.h"
#include "Services/Cleanup/Run/PreservationPrerequisites.h"
#include "Services/Cleanup/Run/PushDestinationAdvice.h"
#include "Services/Cleanup/Run/RecoveryBranchChoice.h"
#include "Services/Git/Index/HiddenIndexChanges.h"
#include "Services/Git/Inspection/ReadOnlyGitQueries.h"
#include "Services/Git/PushAddresses.h"
#include "Services/Git/SignInWait.h"
#include "Shared/Formatting/CredentialMasking.h"
#include "Shared/Foundation/PathBytes.h"
#include "Shared/Foundation/StandardizedPath.h"

#include <QFileInfo>

#include <algorithm>
#include <mutex>

using namespace std::chrono_literals;

namespace {

constexpr Seconds statusTimeout = 30s;

// How long a question to a remote may take: three connection limits (45 s with the standard 15).
// A host that never answers is given up on by the connection limit long before; this bounds a
// remote that answers slowly (a busy forge, a large listing), which gets its answer within it.
Seconds questionLimit(const GitCommandRunner& git)
{
    return git.remoteConnectionLimit() * 3;
}

// The address a remote is fetched from, as the inspection read it; empty when unknown.
QString addressOf(const QString& remote, const QList<GitRemote>& remotes)
{
    const auto match = std::find_if(remotes.cbegin(), remotes.cend(),
                                    [&remote](const GitRemote& candidate) { return candidate.name == remote; });
    return match != remotes.cend() ? match->fetchURL : QString();
}

// A remote's name with the address a question to it reads from: "origin (ssh://host/repo.git)",
// or for a push address of its own "origin at its push address ssh://host/repo.git".
QString namedWithAddress(const QString& remote, const QList<GitRemote>& remotes, const std::optional<QString>& pushAddress)
{
    if (pushAddress)
        return PushAddresses::named(remote, pushAddress);
    const QString address = addressOf(remote, remotes);
    return address.isEmpty() ? remote : remote + QStringLiteral(" (") + CredentialMasking::masked(address) + QLatin1Char(')');
}

// Inspected the way a review sees a worktree, without measuring its size: sizing is slow and
// plays no part in whether the worktree may be cleaned.
WorktreeInspectionOptions preflightInspection()
{
    WorktreeInspectionOptions options;
    options.includeSize = false;
    options.includeIgnoredEntries = true;
    options.pinnedPaths = {};
    options.activityWindow = Seconds(900);
    return options;
}

CleanupPreflight::Verdict failed(const QString& message)
{
    return {CleanupPreflightReport::failed(message), std::nullopt};
}

} // namespace

CleanupPreflight::CleanupPreflight(GitCommandRunner git, std::shared_ptr<GitHubServicing> github,
                                   std::shared_ptr<WorktreeInspecting> inspector, std::shared_ptr<Clock> clock)
    : m_git(std::move(git)),
      m_github(std::move(github)),
      m_inspector(std::move(inspector)),
      m_silences(std::make_shared<RemoteSilences>(clock ? std::move(clock) : SystemClock::shared()))
{
}

QString CleanupPreflight::lockedText(const std::optional<QString>& reason)
{
    if (reason)
        return QStringLiteral("The worktree is locked: ") + *reason;
    return QStringLiteral("The worktree is locked.");
}

QString CleanupPreflight::operationText(const QString& operation)
{
    return QStringLiteral("A ") + operation + QStringLiteral(" is in progress.");
}

QString CleanupPreflight::hiddenChangesText(const QStringList& paths)
{
    return HiddenIndexChanges::described(paths)
        + QStringLiteral(" No commit would hold them: clear those marks and review the changes first.");
}

QString CleanupPreflight::submodulesText(const Worktree& worktree)
{
    return QStringLiteral("Git does not remove a worktree whose submodules were ever initialised, and Tallowmere never "
                          "forces it: nothing was changed. Commit and push what the worktree and its submodules hold "
                          "that you need, then, to remove the worktree with everything in it, run: ")
        + AdvisedCommand::git(worktree.repositoryRoot, {QStringLiteral("worktree"), QStringLiteral("remove"),
                                                        QStringLiteral("--force"), worktree.path});
}

CleanupPreflightReport CleanupPreflight::run(const Worktree& worktree, bool requiresRemote, const Asking& asking) const
{
    return evaluate(worktree, requiresRemote, asking).report;
}

CleanupPreflight::Verdict CleanupPreflight::evaluate(const Worktree& worktree, bool requiresRemote, const Asking& asking) const
{
    // Every step names the worktree to Qt's file calls or to git's command line somewhere.
    if (!PathBytes::namedExactlyByQt(worktree.path) || !PathBytes::namedExactlyByQt(worktree.repositoryRoot))
        return failed(pathNotUtf8Text);
    // A run that preserves leaves the branch for the recovery branch; should it stop, it must name
    // the branch to git to go back, and git's command line takes UTF-8 text only.
    if (requiresRemote && worktree.branch && !PathBytes::namedExactlyByQt(*worktree.branch))
        return failed(branchNotUtf8Text);
    if (!QFileInfo::exists(worktree.path))
        return failed(pathMissingText);
    if (worktree.isMain)
        return failed(mainWorktreeText);
    if (worktree.isBare)
        return failed(bareRepositoryText);
    if (worktree.isPinned)
        return failed(pinnedText);

    // A listing that fails proves nothing about the worktree: it counts as not listed.
    const auto listed = m_inspector->listWorktrees(worktree.repositoryRoot);
    const QList<GitWorktreeEntry> entries = listed ? *listed : QList<GitWorktreeEntry>{};
    const QString path = StandardizedPath::of(worktree.path);
    const auto record = std::find_if(entries.cbegin(), entries.cend(), [&path](const GitWorktreeEntry& entry) {
        return StandardizedPath::of(entry.path) == path;
    });
    if (record == entries.cend())
        return failed(notListedText);
    if (record->isMain)
        return failed(gitReportsMainText);
    if (record->isLocked)
        return failed(lockedText(record->lockReason));
    if (record->head != worktree.headSHA)
        return failed(headMovedText);
    if (record->branch != worktree.branch)
        return failed(branchChangedText);

    Worktree inspected = m_inspector->inspect(*record, worktree.repositoryRoot, preflightInspection());
    // Nothing read of it can be trusted (the folder may no longer be the listed worktree, and git
    // run there would answer for another).
    if (inspected.inspectionError)
        return failed(*inspected.inspectionError);
    if (inspected.isActive)
        return failed(inspected.activityReason.value_or(looksActiveText));
    if (inspected.status.conflictedCount >= 1)
        return failed(conflictsText);
    if (inspected.operationInProgress)
        return failed(operationText(toRaw(*inspected.operationInProgress)));
    if (!inspected.status.hiddenChangedPaths.isEmpty())
        return failed(hiddenChangesText(inspected.status.hiddenChangedPaths));
    if (inspected.submodulesInitialized)
        return failed(submodulesText(inspected));
    // What git worktree remove would destroy without a word, or stop part-way on.
    WorktreeSurvey::Judgement survey = WorktreeSurvey::judged(m_git, worktree.path);
    if (survey.refusal)
        return failed(*survey.refusal);
    if (requiresRemote) {
        if (auto refusal = PreservationPrerequisites::refusal(m_git, inspected))
            return failed(*refusal);
    }

    CleanupPreflightReport report;
    report.passed = true;
    report.repositoriesThatGo = std::move(survey.repositoriesThatGo);
    if (inspected.submodulesDirty)
        report.warnings.append(submoduleWarning);
    if (!inspected.sensitiveIgnoredEntries().isEmpty())
        report.warnings.append(sensitiveFilesWarning);

    // Taken before any remote is asked: a remote that did not answer is remembered with it.
    report.fingerprint = fingerprint(inspected);
    const AskAt ask = asker(worktree, inspected, *report.fingerprint, asking);
    const RemoteCommitCheck::AskRemote askRemote = [&ask](const QString& remote, const QStringList& arguments,
                                                          const QString& what, std::stop_token answered) {
        return ask(remote, std::nullopt, arguments, what, std::move(answered));
    };

    // Where the work goes comes from the reviewed worktree, as the plan was made from it; what the
    // worktree holds now comes from the fresh inspection. A commit that only the remote-tracking
    // refs place on a remote is confirmed by the remote before the plan may leave it unpushed: the
    // review says it is there. (When the refs here no longer place it there either, the run stops
    // for a new review.)
    bool& pushesUnconfirmedCommit = report.pushesUnconfirmedCommit;
    if (!requiresRemote && worktree.tracking.headIsRemotelyPreserved && inspected.tracking.headIsRemotelyPreserved
        && inspected.headSHA && RemoteCommitCheck::isNeeded(m_git, inspected, *inspected.headSHA)) {
        using enum RemoteCommitCheck::Answer;
        const RemoteCommitCheck::Outcome asked = RemoteCommitCheck::ask(m_git, inspected, *inspected.headSHA, askRemote);
        if (asking.stop.stop_requested())
            return failed(cancelledText);
        // Offline, a branch's commits stay in the repository with it; a detached HEAD's would not.
        if (asked.answer == unanswered && inspected.branch && asked.silence) {
            report.remoteCopyAsOfLastFetch =
                RemoteCommitCheck::checkedAgainstLastFetchText(*inspected.branch, asked.silentRemote, *asked.silence);
        } else if (asked.answer != holds) {
            pushesUnconfirmedCommit = true;
            report.warnings.append(unconfirmedRemoteCopyWarning);
            // The run then leaves the branch for the recovery branch, as a plan that pushes does.
            if (inspected.branch && !PathBytes::namedExactlyByQt(*inspected.branch))
                return failed(branchNotUtf8Text);
            if (auto refusal = PreservationPrerequisites::refusal(m_git, inspected))
                return failed(*refusal);
        }
    }
    if (!requiresRemote && !pushesUnconfirmedCommit) {
        report.resolvedBaseBranch = worktree.tracking.defaultBranch;
        return {std::move(report), std::move(inspected)};
    }

    // Where the plan made of this worktree pushes.
    const std::optional<QString> remote = CleanupPlan::pushRemote(worktree);
    if (!remote)
        return failed(worktree.remotes.isEmpty() ? noRemoteText : PushDestinationAdvice::refusal(worktree));

    // Asked where the push goes: a push address of its own (a `pushurl`, an https remote pushed to
    // over ssh) that cannot be reached is found before anything changes. Asked by its name,
    // "--exit-code" makes a remote without any branch fail too; a push address of its own (a
    // mirror, a backup) need only answer. The name comes from the repository and is never read as
    // an option; asked as the push asks, with no prompt and no password dialog.
    const auto addresses = PushAddresses::of(m_git, *remote, worktree.path);
    if (!addresses)
        return failed(QStringLiteral("Git could not tell where a push to the remote ") + *remote
                      + QStringLiteral(" goes, so it was not asked and nothing was changed. Try again. ")
                      + addresses.error().description());
    QList<QByteArray> listings;
    for (const QString& target : addresses->targets()) {
        const std::optional<QString> pushAddress = addresses->pushAddress(target);
        QStringList question{QStringLiteral("ls-remote"), QStringLiteral("--heads"), QStringLiteral("--"), target};
        if (!pushAddress)
            question.insert(1, QStringLiteral("--exit-code"));
        const RemoteAnswer answer = ask(*remote, pushAddress, question,
                                        QStringLiteral("for its branches, before the work is pushed there"), {});
        if (asking.stop.stop_requested())
            return failed(cancelledText);
        if (!answer)
            return failed(answer.error().described(PushAddresses::named(*remote, pushAddress)));
        listings.append(*answer);
    }
    if (asking.recoveryBranch)
        report.recoveryBranch =
            RecoveryBranchChoice::chosen(m_git, worktree.path, *asking.recoveryBranch, inspected.branch, listings);

    std::optional<QString> base = worktree.tracking.defaultBranch;
    // Only a plan that preserves work may open a pull request; the base serves it alone, and the
    // work is pushed without one.
    if (!base && requiresRemote) {
        base = DraftBaseBranch::asked(worktree, *remote, m_git, m_github.get(), asking.stop);
        if (!base)
            report.warnings.append(baseBranchUnknownWarning);
    }

    // The pull request the review offers, unless the plan's branch must not get one.
    if (base && requiresRemote) {
        const RemoteBase::AskRemote askBase = [&ask](const QString& at, const QStringList& arguments, const QString& what) {
            return ask(at, std::nullopt, arguments, what, {});
        };
        auto draft = DraftPullRequestCheck::judged(m_git, m_github.get(), worktree, inspected.headSHA, *base,
                                                   {asking.opensDraft, asking.waitingFor, asking.stop, askBase});
        if (asking.stop.stop_requested())
            return failed(cancelledText);
        report.pullRequestTarget = std::move(draft.target);
        report.pullRequestWithheld = std::move(draft.withheld);
        if (report.pullRequestWithheld)
            report.warnings.append(*report.pullRequestWithheld);
    }

    report.remoteIsWritable = true;
    report.resolvedBaseBranch = base;
    return {std::move(report), std::move(inspected)};
}

CleanupPreflight::AskAt CleanupPreflight::asker(const Worktree& worktree, const Worktree& inspected,
                                                const WorktreeFingerprint& state, const Asking& asking) const
{
    // What did not answer this preflight, by what git was handed (a remote's name or a push
    // address): asked once, whatever else it asks them; and the questions waited on now, which the
    // words name. Remotes may be asked side by side.
    struct Asked {
        std::mutex mutex;
        QHash<QString, RemoteFailure> silentNow;
        QList<Question> waitedOn;
    };
    auto asked = std::make_shared<Asked>();
    return [this, path = worktree.path, remotes = inspected.remotes, state, asking,
            asked](const QString& remote, const std::optional<QString>& pushAddress, const QStringList& arguments,
                   const QString& what, std::stop_token answered) -> RemoteAnswer {
        const QString target = pushAddress.value_or(remote);
        const Question question{remote, pushAddress, what};
        {
            std::lock_guard lock(asked->mutex);
            if (const auto known = asked->silentNow.constFind(target); known != asked->silentNow.cend())
                return std::unexpected(*known);
            // The run does not wait again on a remote that did not answer the review of this state.
            if (asking.followsReview) {
                if (auto silence = m_silences->recent(path, target, state)) {
                    asked->silentNow.insert(target, *silence);
                    return std::unexpected(*silence);
                }
            }
            asked->waitedOn.append(question);
            // Named in the repository's order, whichever question started first.
            std::stable_sort(asked->waitedOn.begin(), asked->waitedOn.end(), [&remotes](const Question& one, const Question& other) {
                const auto position = [&remotes](const QString& name) {
                    return std::find_if(remotes.cbegin(), remotes.cend(), [&name](const GitRemote& r) { return r.name == name; })
                        - remotes.cbegin();
                };
                return position(one.remote) < position(other.remote);
            });
            if (asking.waitingFor)
                asking.waitingFor(waitingText(asked->waitedOn, remotes));
        }
        std::stop_source stop;
        const std::stop_callback closed(asking.stop, [&stop] { stop.request_stop(); });
        const std::stop_callback unneeded(answered, [&stop] { stop.request_stop(); });
        const auto outcome = m_git.run(arguments, path, questionLimit(m_git), /*usesNetwork=*/true, stop.get_token());
        {
            std::lock_guard lock(asked->mutex);
            asked->waitedOn.removeOne(question);
            if (asking.waitingFor && !asked->waitedOn.isEmpty() && !stop.stop_requested())
                asking.waitingFor(waitingText(asked->waitedOn, remotes));
        }
        if (stop.stop_requested())
            return std::unexpected(RemoteFailure{RemoteFailure::Kind::other, Failure::cancellation().description()});
        auto failure = RemoteFailure::of(outcome, arguments.contains(QStringLiteral("--exit-code")));
        SignInWait::note(failure, m_git, path, pushAddress.value_or(addressOf(remote, remotes)));
        m_silences->note(path, target, state, failure);
        if (!failure)
            return outcome->standardOutput;
        if (failure->isSilence()) {
            std::lock_guard lock(asked->mutex);
            asked->silentNow.insert(target, *failure);
        }
        return std::unexpected(*failure);
    };
}

QString CleanupPreflight::waitingText(const QString& remote, const QList<GitRemote>& remotes, const QString& what,
                                      const std::optional<QString>& pushAddress)
{
    return QStringLiteral("Asking the remote ") + namedWithAddress(remote, remotes, pushAddress) + QLatin1Char(' ') + what
        + QChar(0x2026);
}

QString CleanupPreflight::waitingText(const QList<Question>& questions, const QList<GitRemote>& remotes)
{
    const bool oneQuestion = std::all_of(questions.cbegin(), questions.cend(), [&questions](const Question& question) {
        return question.what == questions.first().what && !question.pushAddress;
    });
    if (questions.size() == 1 || !oneQuestion) {
        QStringList each;
        for (const Question& question : questions)
            each.append(waitingText(question.remote, remotes, question.what, question.pushAddress).chopped(1));
        return each.join(QStringLiteral("; ")) + QChar(0x2026);
    }
    // Several remotes asked the same at once, each named with the address a question reads from.
    QStringList names;
    for (const Question& question : questions)
        names.append(namedWithAddress(question.remote, remotes, std::nullopt));
    const QString listed = names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
    return QStringLiteral("Asking each of the remotes ") + listed + QLatin1Char(' ') + questions.first().what + QChar(0x2026);
}

WorktreeFingerprint CleanupPreflight::fingerprint(const Worktree& worktree) const
{
    const GitCommandRunner git = ReadOnlyGitQueries::runner(m_git, worktree.path);
    const auto status = git.run({QStringLiteral("status"), QStringLiteral("--porcelain=v2"), QStringLiteral("-z"),
                                 QStringLiteral("--untracked-files=all"), QStringLiteral("--ignored=matching")},
                                worktree.path, statusTimeout);
    const QByteArray output = status ? status->standardOutput : QByteArray();

    QStringList ignoredNames;
    for (const IgnoredEntry& entry : worktree.ignoredEntries)
        ignoredNames.append(entry.relativePath);
    return WorktreeFingerprint::make(worktree.repositoryRoot, worktree.path, worktree.headSHA, worktree.branch,
                                     WorktreeFingerprint::statusDigest(output), ignoredNames);
}
