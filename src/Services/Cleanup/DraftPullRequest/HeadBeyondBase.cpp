// Draft pull request: asks git whether HEAD's work is in the draft's base already, or rewritten in what a pull request held.
#include "Services/Cleanup/DraftPullRequest/HeadBeyondBase.h"

#include "Services/Cleanup/DraftPullRequest/MergedCommits.h"

#include <algorithm>
#include <chrono>

namespace {

using namespace std::chrono_literals;

constexpr auto QuestionTimeout = 20s;

// A full commit or tree name, as git prints it.
bool isObjectName(const QString& text)
{
    return MergedCommits::isCommitName(text);
}

// The command-scope settings under which a merge runs no program the configuration names: every
// merge driver defined in any of its files, replaced by one that reports a conflict. Absent in a
// partial clone, where reading what it lacks would fetch it. Fails where git cannot tell them, or
// names a driver that could not be named back to it.
Result<std::optional<GitConfigEntries>> mergeSettings(const GitCommandRunner& git, const QString& folder,
                                                      std::stop_token stop)
{
    const QStringList arguments{QStringLiteral("config"), QStringLiteral("--null"), QStringLiteral("--name-only"),
                                QStringLiteral("--get-regexp"),
                                QStringLiteral("^(merge\\..+\\.driver|extensions\\.partialclone|remote\\..+\\.promisor)$")};
    auto result = git.run(arguments, folder, QuestionTimeout, false, std::move(stop));
    GitConfigEntries settings{{QStringLiteral("merge.renormalize"), QStringLiteral("false")}};
    // git config exits 1 when nothing matches.
    if (result && result->exitCode == 1 && result->standardOutput.isEmpty())
        return settings;
    result = GitCommandRunner::checked(arguments, std::move(result));
    if (!result)
        return std::unexpected(result.error());
    for (const QByteArray& name : result->standardOutput.split('\0')) {
        if (name.isEmpty())
            continue;
        if (!name.startsWith("merge."))
            return std::optional<GitConfigEntries>();
        const QString key = QString::fromUtf8(name);
        if (key.toUtf8() != name)
            return std::unexpected(Failure(TallowmereError::commandFailed(
                QStringLiteral("git ") + arguments.join(QLatin1Char(' ')), 0,
                QStringLiteral("The configuration names a merge driver that cannot be switched off."))));
        const std::pair<QString, QString> switchedOff{key, QStringLiteral("false")};
        if (!settings.contains(switchedOff))
            settings.append(switchedOff);
    }
    return settings;
}

} // namespace

HeadBeyondBase::HeadBeyondBase(GitCommandRunner git, QString folder, QString head, std::optional<QString> baseRef,
                               std::stop_token stop)
    : m_git(std::move(git)), m_folder(std::move(folder)), m_head(std::move(head)), m_baseRef(std::move(baseRef)),
      m_stop(std::move(stop))
{
}

const Result<std::optional<QString>>& HeadBeyondBase::base()
{
    if (!m_base) {
        m_base = std::optional<QString>();
        if (m_baseRef && isObjectName(m_head)) {
            const auto asked = m_git.run({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                                          *m_baseRef + QStringLiteral("^{commit}")},
                                         m_folder, QuestionTimeout, false, m_stop);
            if (!asked)
                m_base = std::unexpected(asked.error());
            else if (asked->exitCode == 0 && isObjectName(asked->trimmedOutput()))
                m_base = std::optional(asked->trimmedOutput());
        }
    }
    return *m_base;
}

const Result<QList<RewrittenCommits::Stamp>>& HeadBeyondBase::own()
{
    if (!m_own) {
        const auto& from = base();
        if (!from)
            m_own = std::unexpected(from.error());
        else if (!*from)
            m_own = QList<RewrittenCommits::Stamp>();
        else
            m_own = RewrittenCommits::listed(m_git, m_folder, {m_head, QStringLiteral("--not"), **from}, m_stop);
    }
    return *m_own;
}

HeadBeyondBase::Answer HeadBeyondBase::mergedAlready()
{
    if (!m_merged)
        m_merged = asksMerge();
    return *m_merged;
}

HeadBeyondBase::Answer HeadBeyondBase::asksMerge()
{
    const auto& mine = own();
    if (!mine)
        return Answer::untold;
    // No base, or nothing of HEAD's own beyond it: the draft would propose no commit of it.
    if (mine->isEmpty())
        return Answer::holdsNot;
    const QString& from = **base();
    const auto settings = mergeSettings(m_git, m_folder, m_stop);
    if (!settings)
        return Answer::untold;
    if (!*settings)
        return Answer::holdsNot;
    const auto tree = m_git.run({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                                 from + QStringLiteral("^{tree}")},
                                m_folder, QuestionTimeout, false, m_stop);
    if (!tree || tree->exitCode != 0 || !isObjectName(tree->trimmedOutput()))
        return Answer::untold;
    // The base first: the merged tree is the base's own where HEAD brings nothing new.
    const auto merged = m_git.withConfigEntries(**settings)
                            .run({QStringLiteral("merge-tree"), QStringLiteral("--write-tree"), QStringLiteral("--no-messages"),
                                  from, m_head},
                                 m_folder, QuestionTimeout, false, m_stop);
    if (!merged || (merged->exitCode != 0 && merged->exitCode != 1))
        return Answer::untold;
    if (merged->exitCode == 1)
        return Answer::holdsNot;
    const QString mergedTree = QString::fromUtf8(merged->standardOutput).section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!isObjectName(mergedTree))
        return Answer::untold;
    return mergedTree.compare(tree->trimmedOutput(), Qt::CaseInsensitive) == 0 ? Answer::holds : Answer::holdsNot;
}

HeadBeyondBase::Answer HeadBeyondBase::rewrittenAmong(const QList<RewrittenCommits::Stamp>& listed)
{
    const auto& mine = own();
    if (!mine)
        return Answer::untold;
    if (mine->isEmpty())
        return Answer::holdsNot;
    return RewrittenCommits::allAmong(*mine, listed) ? Answer::holds : Answer::holdsNot;
}

HeadBeyondBase::Answer HeadBeyondBase::rewrittenAmong(const QList<PullRequestCommit>& listed)
{
    QList<RewrittenCommits::Stamp> stamps;
    std::ranges::transform(listed, std::back_inserter(stamps), RewrittenCommits::of);
    return rewrittenAmong(stamps);
}

HeadBeyondBase::Answer HeadBeyondBase::rewrittenBeneath(const QString& last)
{
    const auto& mine = own();
    if (!mine)
        return Answer::untold;
    if (mine->isEmpty() || !isObjectName(last))
        return Answer::holdsNot;
    const auto held = RewrittenCommits::listed(m_git, m_folder, {last, QStringLiteral("--not"), **base()}, m_stop);
    if (!held)
        return Answer::untold;
    return rewrittenAmong(*held);
}
