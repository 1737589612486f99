// Draft pull request: reads gh's mark, asks gh for the branch's pull requests, asks git what holds HEAD.
#include "Services/Cleanup/DraftPullRequest/DraftPullRequestCheck.h"

#include "Services/Cleanup/CleanupPlan.h"
#include "Services/Cleanup/DraftPullRequest/HeadBeyondBase.h"
#include "Services/Cleanup/DraftPullRequest/MergedCommits.h"
#include "Services/Git/Inspection/GitRemoteTrackingReader.h"
#include "Services/Git/SshHostName.h"
#include "Services/GitHub/BranchPullRequests.h"

#include <algorithm>
#include <chrono>

namespace {

using namespace std::chrono_literals;

constexpr auto AncestryTimeout = 20s;

} // namespace

DraftPullRequestCheck::Holding DraftPullRequestCheck::holdsHead(const GitCommandRunner& git, const QString& folder,
                                                                const PullRequestInfo& pullRequest, const QString& head)
{
    if (!pullRequest.headRefOid)
        return Holding::holds;
    const QString& last = *pullRequest.headRefOid;
    if (last.compare(head, Qt::CaseInsensitive) == 0)
        return Holding::holds;
    // Told by gh, not by the repository: only a commit name is handed to git.
    if (!MergedCommits::isCommitName(last) || !MergedCommits::isCommitName(head))
        return Holding::holdsNot;
    const auto asked = git.run({QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), head, last}, folder,
                               AncestryTimeout);
    if (asked && (asked->exitCode == 0 || asked->exitCode == 1))
        return asked->exitCode == 0 ? Holding::holds : Holding::holdsNot;
    // Git fails for a commit this repository lacks: one made on the host, which only the commits
    // gh lists for the pull request can tell about. Any other failure leaves it untold.
    const auto lacks = git.run({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                                last + QStringLiteral("^{commit}")},
                               folder, AncestryTimeout);
    if (asked && lacks && lacks->exitCode == 1)
        return Holding::lastCommitNotHere;
    return Holding::untold;
}

QString DraftPullRequestCheck::waitingText(const QString& branch, const std::optional<QString>& repository)
{
    return QStringLiteral("Asking gh for the pull requests of the branch ") + branch
        + (repository ? QStringLiteral(" in ") + *repository : QString()) + QChar(0x2026);
}

DraftPullRequestCheck::Verdict DraftPullRequestCheck::judged(const GitCommandRunner& git, GitHubServicing* github,
                                                             const Worktree& reviewed, const std::optional<QString>& head,
                                                             const QString& base, const Asking& asking)
{
    CleanupPlan plan;
    plan.worktree = reviewed;
    plan.remoteName = CleanupPlan::pushRemote(reviewed);
    const auto defaultRepository = GitHubDefaultRepository::read(git, reviewed.path, asking.stop);
    std::expected<PullRequestTarget, QString> target = std::unexpected(PullRequestTarget::unknownRepositoryText(
        QStringLiteral("the repository's settings, which git could not read")));
    // The hosts gh is signed in to, asked once, and only where they matter.
    std::optional<QStringList> signedIn;
    const auto knownHosts = [&] {
        if (!signedIn)
            signedIn = github ? github->status(asking.stop).authenticatedHosts : QStringList();
        return *signedIn;
    };
    const auto sshHostName = [&](const QString& host) {
        return git.runner() ? SshHostName::resolved(*git.runner(), host, asking.stop) : std::nullopt;
    };
    if (defaultRepository)
        target = PullRequestTarget::of(plan, *defaultRepository, knownHosts, sshHostName);

    // gh lists every fork's branch of that name: only one from the repository the branch is pushed
    // to is this branch's, as gh itself finds it.
    BranchPullRequests::PushedTo pushedTo{
        plan.remoteName ? GitHubDefaultRepository::pushedOwner(reviewed.remotes, *plan.remoteName) : std::nullopt,
        std::nullopt};
    if (target && target->headOwner)
        pushedTo = {target->headOwner, false};
    else if (target)
        pushedTo.askedRepository = true;
    QList<PullRequestInfo> known;
    if (reviewed.pullRequest)
        known.append(*reviewed.pullRequest);
    // Why gh's list is not known: it could not give one for another reason than sign-in.
    std::optional<Failure> unlisted;
    // gh's list was cut at its limit and may leave out the branch's own.
    bool cut = false;
    const bool asksGitHub = asking.asksGitHub && github;
    if (target && asksGitHub && reviewed.branch) {
        if (asking.waitingFor)
            asking.waitingFor(waitingText(*reviewed.branch, target->repository));
        const auto listed = BranchPullRequests::own(*github, *reviewed.branch, pushedTo, reviewed.path,
                                                    target->hostFor(plan), target->repository,
                                                    asking.stop);
        if (listed) {
            known.append(listed->pullRequests);
            cut = listed->cut;
        } else if (!listed.error().is<TallowmereError::GitHubCLINotAuthenticated>() && !listed.error().isCancellation()) {
            unlisted = listed.error();
        }
    }
    known = BranchPullRequests::ownedBy(known, pushedTo);
    // The draft's base as the remote of the repository it is proposed to holds it now; asked once,
    // whichever merged pull request needs it.
    std::optional<HeadBeyondBase> beyondBase;
    const auto beyond = [&]() -> HeadBeyondBase& {
        if (!beyondBase) {
            const auto choice = defaultRepository ? defaultRepository->choiceAmong(reviewed.remotes, knownHosts) : std::nullopt;
            std::optional<RemoteBase> remote;
            if (choice && asking.askRemote)
                remote = RemoteBase{choice->remote, base, asking.askRemote};
            beyondBase.emplace(git, reviewed.path, head.value_or(QString()),
                               choice ? std::optional(GitRemoteTrackingReader::remoteBranchRef(choice->remote, base))
                                      : std::nullopt,
                               asking.stop, std::move(remote));
        }
        return *beyondBase;
    };
    if (head) {
        for (qsizetype index = 0; index < known.size(); ++index) {
            const PullRequestInfo& pullRequest = known.at(index);
            // The record's pull request is usually listed again: judged once.
            const auto same = [&pullRequest](const PullRequestInfo& other) {
                return other.number == pullRequest.number && other.url == pullRequest.url
                    && other.headRefOid == pullRequest.headRefOid;
            };
            if (pullRequest.state != PullRequestState::merged || std::ranges::any_of(known.first(index), same))
                continue;
            std::expected<MergedCommits::Held, QString> holds = MergedCommits::Held::no;
            switch (holdsHead(git, reviewed.path, pullRequest, *head)) {
            case Holding::holds:
                holds = MergedCommits::Held::yes;
                break;
            case Holding::holdsNot:
                // Only a plan that opens a draft asks more; without one, nothing would propose it.
                if (asksGitHub)
                    holds = MergedCommits::holdsHeadRewritten(pullRequest, *pullRequest.headRefOid, beyond());
                break;
            case Holding::untold:
                holds = std::unexpected(PullRequestTarget::untoldMergeText(pullRequest.number));
                break;
            case Holding::lastCommitNotHere:
                // Only a plan that opens a draft asks gh; without one, nothing would propose it. Nor
                // is it asked where no draft can open: that is said instead.
                if (asksGitHub && target)
                    holds = MergedCommits::holdsHead(
                        git, reviewed.path, pullRequest,
                        [&] {
                            return github->pullRequestCommits(pullRequest, reviewed.path, target->hostFor(plan),
                                                              target->repository, asking.stop);
                        },
                        *head, beyond());
                break;
            }
            if (!holds)
                return {std::nullopt, holds.error()};
            if (*holds == MergedCommits::Held::yes)
                return {std::nullopt, PullRequestTarget::mergedText(pullRequest.number)};
            if (*holds == MergedCommits::Held::byStamps)
                return {std::nullopt, PullRequestTarget::mergedByStampsText(pullRequest.number)};
        }
    }
    if (unlisted)
        return {std::nullopt, PullRequestTarget::unlistedText(*unlisted)};
    if (cut)
        return {std::nullopt, PullRequestTarget::cutListText(*reviewed.branch)};
    if (!target)
        return {std::nullopt, target.error()};
    return {*target, std::nullopt};
}
