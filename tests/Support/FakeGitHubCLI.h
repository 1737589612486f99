#pragma once

#include "Support/TemporaryFolder.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// A stand-in `gh` executable: a shell script that accepts exactly the command lines the GitHub
// service runs (anything else exits 64 with gh's "unknown command"), refuses to run unless
// prompts and update notices are off (exit 65), records every call, and answers with what a
// test set for the command. The texts the real gh prints are below.
//
// Given repositories (`hostRepositoriesIn`), it also acts as GitHub does with them: each call is
// about the repository named with --repo, else the one gh takes for the folder it runs in (the
// remote marked `remote.<name>.gh-resolved` "base", or the repository a mark names, else the first
// GitHub remote in the order upstream, github, origin, then as git lists them); `pr create`
// refuses, as GitHub does, a base or head branch that is not in its repository (the head's, for
// "<owner>:<branch>", is that owner's fork of the same name); a repository named on a host other
// than github.com ("<host>/<owner>/<name>", "<owner>/<name>" with that host in GH_HOST, or a pull
// request's address there) is one gh cannot reach, unless it is told to serve that host too
// (`serveHost`: the same repositories, as a GitHub Enterprise server's); `pr view <number or
// address> --json commits` lists the commits kept for that pull request (`keepCommits`), and
// refuses one it does not know as gh does; `pr list --head <branch> --limit <n>` lists the pull
// requests kept for the repository (`keepPullRequest`) of that head branch's name, from every fork,
// the newest first, cut at n, and `gh api --method GET repos/<owner>/<name>/pulls -f
// head=<owner>:<branch> ...` those of that owner's branch alone, as the REST API prints them;
// `gh api repos/<owner>/<name>` tells the repository's name and owner; a repository whose bare
// repository is a link to another (GitHubForge::move) is that one, reached at its old name, as
// GitHub redirects a repository that moved; and any other command with no answer set gets an empty
// list, a new pull request, or "main" as the default branch, and `gh api` about a repository it
// does not hold gh's "Not Found (HTTP 404)".
class FakeGitHubCLI {
public:
    // The commands told apart: "version", "auth-status", "repo-view", "pr-list", "pr-create",
    // "pr-view", "api-repository" (`gh api repos/<owner>/<name>`), "api-pulls" (`gh api --method GET
    // repos/<owner>/<name>/pulls ...`).
    struct Answer {
        QByteArray standardOutput;
        QByteArray standardError;
        int exitCode = 0;
        // Sleeps before answering, until the caller ends it.
        bool hangs = false;
    };

    struct Call {
        QString command;
        QStringList arguments;
        QString directory;
        // GH_HOST, GH_ENTERPRISE_TOKEN, GITHUB_ENTERPRISE_TOKEN, GH_TOKEN: absent when unset.
        QMap<QString, QString> environment;
        // For "pr-create": the body file's mode (octal, as `stat` prints it) and contents.
        QString bodyFileMode;
        QByteArray bodyFileContents;
        // "<owner>/<name>": as named with --repo (without a host), or as gh took it for the folder
        // with repositories; empty otherwise.
        QString repository;
        // The host the repository named with --repo is on: the one named with it, else GH_HOST;
        // empty where neither says one (gh's default host) or no repository is named.
        QString host;

        // The argument after `option`; empty where there is none.
        QString argumentAfter(const QString& option) const
        {
            const qsizetype at = arguments.indexOf(option);
            return at < 0 ? QString() : arguments.value(at + 1);
        }
    };

    FakeGitHubCLI();

    QString executablePath() const { return m_folder.filePath(QStringLiteral("gh")); }

    // The answer to every call of `command`, or, with `call` (1-based), to that call only.
    void answer(const QString& command, const Answer& answer, int call = 0) const;
    // Repositories "<owner>/<name>" are the bare repositories "<root>/<owner>/<name>.git".
    void hostRepositoriesIn(const QString& root) const;
    // With repositories: those named on `host` are reached too, as on github.com.
    void serveHost(const QString& host) const;
    // The answer to every call of `command` about `repository` (of "pr-list", with `head`, about
    // that head branch only); before any other.
    void answerIn(const QString& repository, const QString& command, const Answer& answer,
                  const QString& head = {}) const;
    // A commit of a pull request: its name, author, author date and message.
    struct ListedCommit {
        QString oid;
        QString authorName = QStringLiteral("Octo Cat");
        QString authorEmail = QStringLiteral("octocat@example.com");
        // In UTC, as gh prints it.
        QString authoredDate = QStringLiteral("2024-05-01T09:00:00Z");
        // The first line of its message (empty: "Change <its place in the list>"), and the rest
        // after the blank line.
        QString subject;
        QString body;
    };

    // The commits pull request `number` of `repository` holds, oldest first, as `pr view` lists them.
    void keepCommits(const QString& repository, int number, const QStringList& commits) const;
    void keepCommits(const QString& repository, int number, const QList<ListedCommit>& commits) const;

    // A pull request as the host keeps it.
    struct PullRequest {
        int number = 0;
        // Its head branch, and the owner of the repository that branch is in: the owner of the
        // repository it is opened in (as that repository is named now), or a fork's.
        QString head;
        QString headOwner;
        // "OPEN", "CLOSED" or "MERGED".
        QString state = QStringLiteral("MERGED");
        bool isDraft = false;
        // The commit its head branch was at; empty: not said.
        QString headCommit;
    };
    // `pullRequest`, opened in `repository` ("<owner>/<name>", as it is named now; its address is
    // there): gh says `isCrossRepository` where its head owner is not that repository's owner.
    void keepPullRequest(const QString& repository, const PullRequest& pullRequest) const;
    // Calls in the order they were made.
    QList<Call> calls() const;
    // Those of `command`.
    QList<Call> calls(const QString& command) const;
    QStringList commands() const;

    // What gh 2.23 prints.
    static QByteArray versionOutput();
    // Signed in to `host` as "octocat" (gh writes this to standard error).
    static QByteArray signedInStatus(const QString& host);
    static QByteArray signedOutStatus();
    // The JSON of `gh pr list --json ...` for one pull request, as gh prints it (keys sorted).
    static QByteArray pullRequestItem(int number, const QString& state, bool isDraft, const QString& head,
                                      const QString& mergedAt = {}, const QString& url = {});
    // A merged one whose head branch was last at `headCommit`.
    static QByteArray mergedPullRequestItem(int number, const QString& head, const QString& headCommit);
    // `item` with its head in `owner`'s repository (gh's "headRepositoryOwner").
    static QByteArray fromOwner(QByteArray item, const QString& owner);
    // `item` with gh's "isCrossRepository": its head is in another repository than the one it was
    // opened in, a fork's.
    static QByteArray crossRepository(QByteArray item, bool isCrossRepository);
    static QByteArray list(const QList<QByteArray>& items);
    // The JSON of `gh pr view --json commits` listing `commits`, as gh prints it: each with its
    // authors (the git author first), dates, and its message as the host splits it, a first line
    // longer than 72 characters cut at 70 with "…", the body then beginning with "…" and the rest.
    static QByteArray commitList(const QStringList& commits);
    static QByteArray commitList(const QList<ListedCommit>& commits);
    // What gh prints when a command fails: without a network, when the host's rate limit is spent,
    // and when the host answers 502.
    static QByteArray unreachableError();
    static QByteArray rateLimitedError();
    static QByteArray badGatewayError();
    // When the host refuses gh's token (expired or revoked), and when gh has no account at all.
    static QByteArray badCredentialsError();
    static QByteArray signedOutError();

private:
    TemporaryFolder m_folder;
};
