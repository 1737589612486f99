// Draft pull request: asks git whether HEAD is among, beneath or rewritten in the commits a merged pull request held.
#include "Services/Cleanup/DraftPullRequest/MergedCommits.h"

#include "Services/Cleanup/DraftPullRequest/PullRequestTarget.h"

#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <iterator>

namespace {

using namespace std::chrono_literals;

constexpr auto AncestryTimeout = 20s;

} // namespace

bool MergedCommits::isCommitName(const QString& text)
{
    static const QRegularExpression hexadecimal(QStringLiteral("^([0-9a-fA-F]{40}|[0-9a-fA-F]{64})$"));
    return hexadecimal.match(text).hasMatch();
}

namespace {

// Git could not tell: where the base as the remote holds it now could not be had, that is why.
QString untoldText(const PullRequestInfo& pullRequest, const HeadBeyondBase& beyond)
{
    if (beyond.baseUnread() && beyond.remote())
        return PullRequestTarget::unreadBaseText(pullRequest.number, beyond.remote()->branch, beyond.remote()->remote,
                                                 *beyond.baseUnread());
    return PullRequestTarget::untoldMergeText(pullRequest.number);
}

std::expected<MergedCommits::Held, QString> heldRewritten(const PullRequestInfo& pullRequest, HeadBeyondBase::Answer merged,
                                                          HeadBeyondBase::Answer rewritten, const HeadBeyondBase& beyond)
{
    using enum HeadBeyondBase::Answer;
    if (rewritten == holds)
        return MergedCommits::Held::yes;
    if (merged == untold || rewritten == untold)
        return std::unexpected(untoldText(pullRequest, beyond));
    return rewritten == holdsByStamps ? MergedCommits::Held::byStamps : MergedCommits::Held::no;
}

} // namespace

std::expected<MergedCommits::Held, QString> MergedCommits::holdsHead(const GitCommandRunner& git, const QString& folder,
                                                                     const PullRequestInfo& pullRequest,
                                                                     const Listing& listed, const QString& head,
                                                                     HeadBeyondBase& beyond)
{
    const HeadBeyondBase::Answer merged = beyond.mergedAlready();
    if (merged == HeadBeyondBase::Answer::holds)
        return Held::yes;
    const auto commits = listed();
    if (!commits)
        return std::unexpected(PullRequestTarget::unlistedCommitsText(pullRequest.number, commits.error()));
    QStringList names;
    std::ranges::transform(*commits, std::back_inserter(names), &PullRequestCommit::oid);
    if (std::ranges::any_of(names, [&head](const QString& commit) { return commit.compare(head, Qt::CaseInsensitive) == 0; }))
        return Held::yes;

    // Told by gh, not by the repository: only commit names are handed to git. HEAD is in the
    // history of one of them exactly when git finds nothing of HEAD's that none of them reaches.
    // The commits this repository lacks are left out, and none is fetched for the question (a
    // partial clone would ask its remote for each).
    QStringList named;
    std::ranges::copy_if(names, std::back_inserter(named), isCommitName);
    if (!named.isEmpty() && isCommitName(head)) {
        const QStringList question = QStringList{QStringLiteral("rev-list"), QStringLiteral("--max-count=1"),
                                                 QStringLiteral("--missing=allow-any"), QStringLiteral("--ignore-missing"),
                                                 head, QStringLiteral("--not")}
            + named;
        const auto asked = git.run(question, folder, AncestryTimeout);
        if (!asked || asked->exitCode != 0)
            return std::unexpected(PullRequestTarget::untoldMergeText(pullRequest.number));
        if (asked->standardOutput.trimmed().isEmpty())
            return Held::yes;
    }
    const auto held = heldRewritten(pullRequest, merged, beyond.rewrittenAmong(*commits), beyond);
    if (held && *held == Held::no && commits->size() >= ListedAtMost)
        return std::unexpected(PullRequestTarget::partlyListedCommitsText(pullRequest.number, commits->size()));
    return held;
}

std::expected<MergedCommits::Held, QString> MergedCommits::holdsHeadRewritten(const PullRequestInfo& pullRequest,
                                                                              const QString& last, HeadBeyondBase& beyond)
{
    const HeadBeyondBase::Answer merged = beyond.mergedAlready();
    if (merged == HeadBeyondBase::Answer::holds)
        return Held::yes;
    return heldRewritten(pullRequest, merged, beyond.rewrittenBeneath(last), beyond);
}
