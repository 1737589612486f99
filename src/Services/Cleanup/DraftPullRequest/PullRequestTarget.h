// Draft pull request: where a recovery branch's draft pull request is opened, or why none is.
#pragma once

#include "Services/Cleanup/CleanupPlan.h"
#include "Services/Git/GitHubDefaultRepository.h"
#include "Services/Git/GitHubRemoteHost.h"
#include "Shared/Errors/Failure.h"

#include <QString>

#include <expected>
#include <optional>

// Where the draft pull request of a plan's recovery branch is opened: in the repository the branch
// would be proposed to: the one gh itself takes for the folder (`GitHubDefaultRepository`: by gh's
// own mark, "upstream" after `gh repo fork --clone`, else the first remote in gh's order naming a
// repository on a host gh is signed in to), which "Check pull requests" asks too. That repository
// is always named to gh, so that every question is about the same one. A branch pushed to another
// repository, the user's fork, is proposed from there ("<fork owner>:<branch>"), fork and project
// read from the remotes' addresses on one host; where they cannot be, no pull request is opened.
// Where gh is signed in to any host, a repository elsewhere than on github.com must be on one of them
// (`GitHubRemoteHost`: a GitLab server or a company's own forge is not, and gh is then not asked at
// all, since its owner and name alone would name another's repository on gh's default host); gh is
// told that host with it.
struct PullRequestTarget {
    // "<owner>/<name>"; absent only where no remote's address names one and gh, left to choose,
    // takes the very remote pushed to (first in its order).
    std::optional<QString> repository;
    // The owner of the repository the branch is pushed to, where that is not `repository`.
    std::optional<QString> headOwner;
    // The host gh is told `repository` is on: the one gh is signed in to, as gh lists it; where gh is
    // signed in nowhere, the host its address reaches (an ssh alias's as ssh takes it,
    // GitHubRemoteHost::toldHost). Absent where the address names github.com, gh's default host, or
    // no host at all.
    std::optional<QString> host;

    // The head gh is given: the branch, or "<head owner>:<branch>".
    QString head(const QString& branch) const;
    // The host gh is asked on for `plan`: `host`; else, for a repository (one on github.com, or
    // named by gh's mark alone), gh's default host, github.com; else the host of the push address,
    // the remote gh takes (DraftPullRequestText::pullRequestHost).
    std::optional<QString> hostFor(const CleanupPlan& plan) const;

    // The target of the plan's draft pull request, or the text that says why none is opened.
    // `knownHosts`: the hosts gh is signed in to; `sshHostName`: what ssh's configuration makes of
    // an ssh address's host that gh is not signed in to itself.
    static std::expected<PullRequestTarget, QString> of(const CleanupPlan& plan,
                                                        const GitHubDefaultRepository& defaultRepository = {},
                                                        const GitHubDefaultRepository::KnownHosts& knownHosts = {},
                                                        const GitHubRemoteHost::SshHostNames& sshHostName = {});

    // "No draft pull request is opened: this branch's pull request #<n> was merged. ..."
    static QString mergedText(int number);
    // As mergedText, where the pull request's commits match the worktree's by author, date and
    // subject alone: their content could not be compared here.
    static QString mergedByStampsText(int number);
    // "No draft pull request is opened: git could not tell whether the merged pull request #<number>
    // holds …": withheld, since the draft might propose merged work again.
    static QString untoldMergeText(int number);
    // As untoldMergeText, where the base branch `branch` as the remote `remote` holds it now could
    // not be had here; then why, a sentence.
    static QString unreadBaseText(int number, const QString& branch, const QString& remote, const QString& why);
    // "No draft pull request is opened: the recovery branch goes to the remote <pushedTo>, ...": a
    // remote of another repository than `project`'s, whose owner its address does not tell.
    static QString unnamedForkText(const QString& pushedTo, const QString& project);
    // "No draft pull request is opened: the repository it would be proposed to cannot be told from
    // <source>. ..."
    static QString unknownRepositoryText(const QString& source);
    // "No draft pull request is opened: the repository it would be proposed to, <repository>, is on
    // <host>, where gh is not signed in. ...": a host gh cannot serve; `host` as the address names
    // it (absent: it names none), with the host ssh takes it for.
    static QString notOnGitHubText(const QString& repository, const std::optional<GitHubRemoteHost>& host);
    // "No draft pull request is opened: gh could not list this branch's pull requests, ...": a list
    // gh could not give is not known to be empty. Then what stopped gh (`failure`): its own words
    // where it refused ("gh said: ..."), else the failure's description.
    static QString unlistedText(const Failure& failure);
    // "No draft pull request is opened: gh's list of the pull requests of branches named <branch> was
    // cut at its limit ...": one that may leave out this branch's own is not known to hold none.
    static QString cutListText(const QString& branch);
    // "No draft pull request is opened: the last commit of this branch's merged pull request #<n> is
    // not in this repository, and gh could not list the commits it holds, ...", then what stopped gh.
    static QString unlistedCommitsText(int number, const Failure& failure);
    // As unlistedCommitsText, where none of the `count` commits gh listed holds HEAD and gh may have
    // listed only the first of them.
    static QString partlyListedCommitsText(int number, qsizetype count);

    bool operator==(const PullRequestTarget&) const = default;
};
