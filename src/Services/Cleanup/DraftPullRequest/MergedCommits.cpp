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

std::expected<bool, QString> MergedCommits::holdsHead(const GitCommandRunner& git, const QString& folder,
                                                      const PullRequestInfo& pullRequest, const Listing& listed,
                                                      const QString& head, HeadBeyondBase& beyond)
{
    const HeadBeyondBase::Answer merged = beyond.mergedAlready();
    if (merged == HeadBeyondBase::Answer::holds)
        return true;
    const auto commits = listed();
    if (!commits)
        return std::unexpected(PullRequestTarget::unlistedCommitsText(pullRequest.number, commits.error()));
    QStringList names;
    std::ranges::transform(*commits, std::back_inserter(names), &PullRequestCommit::oid);
    if (std::ranges::any_of(names, [&head](const QString& commit) { return commit.compare(head, Qt::CaseInsensitive) == 0; }))
        return true;

    // Told by gh, not by the repository: only commit names are handed to git. HEAD is in the
    // history of one of them exactly when git finds nothing of HEAD's that none of them reaches.
    // The commits this repository lacks are left out, and none is fetched for the question (a
    // partial clone would ask its remote for each).
    QStringList named;
    std::ranges::copy_if(names, std::back_inserter(named), isCommitName);
    bool held = false;
    if (!named.isEmpty() && isCommitName(head)) {
        const QStringList question = QStringList{QStringLiteral("rev-list"), QStringLiteral("--max-count=1"),
                                                 QStringLiteral("--missing=allow-any"), QStringLiteral("--ignore-missing"),
                                                 head, QStringLiteral("--not")}
            + named;
        const auto asked = git.run(question, folder, AncestryTimeout);
        if (!asked || asked->exitCode != 0)
            return std::unexpected(PullRequestTarget::untoldMergeText(pullRequest.number));
        held = asked->standardOutput.trimmed().isEmpty();
    }
    if (held)
        return true;
    const HeadBeyondBase::Answer rewritten = beyond.rewrittenAmong(*commits);
    if (rewritten == HeadBeyondBase::Answer::holds)
        return true;
    if (merged == HeadBeyondBase::Answer::untold || rewritten == HeadBeyondBase::Answer::untold)
        return std::unexpected(PullRequestTarget::untoldMergeText(pullRequest.number));
    if (commits->size() >= ListedAtMost)
        return std::unexpected(PullRequestTarget::partlyListedCommitsText(pullRequest.number, commits->size()));
    return false;
}

std::expected<bool, QString> MergedCommits::holdsHeadRewritten(const PullRequestInfo& pullRequest, const QString& last,
                                                               HeadBeyondBase& beyond)
{
    const HeadBeyondBase::Answer merged = beyond.mergedAlready();
    if (merged == HeadBeyondBase::Answer::holds)
        return true;
    const HeadBeyondBase::Answer rewritten = beyond.rewrittenBeneath(last);
    if (rewritten == HeadBeyondBase::Answer::holds)
        return true;
    if (merged == HeadBeyondBase::Answer::untold || rewritten == HeadBeyondBase::Answer::untold)
        return std::unexpected(PullRequestTarget::untoldMergeText(pullRequest.number));
    return false;
}
