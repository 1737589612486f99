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
// than github.com ("<host>/<owner>/<name>", or a pull request's address there) is one gh cannot
// reach; `pr view <number or address> --json commits` lists the commits kept for that pull request
// (`keepCommits`), and refuses one it does not know as gh does; and any other command with no
// answer set gets an empty list, a new pull request, or "main" as the default branch.
class FakeGitHubCLI {
public:
    // The commands told apart: "version", "auth-status", "repo-view", "pr-list", "pr-create",
    // "pr-view".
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
    };

    FakeGitHubCLI();

    QString executablePath() const { return m_folder.filePath(QStringLiteral("gh")); }

    // The answer to every call of `command`, or, with `call` (1-based), to that call only.
    void answer(const QString& command, const Answer& answer, int call = 0) const;
    // Repositories "<owner>/<name>" are the bare repositories "<root>/<owner>/<name>.git".
    void hostRepositoriesIn(const QString& root) const;
    // The answer to every call of `command` about `repository` (of "pr-list", with `head`, about
    // that head branch only); before any other.
    void answerIn(const QString& repository, const QString& command, const Answer& answer,
                  const QString& head = {}) const;
    // The commits pull request `number` of `repository` holds, oldest first, as `pr view` lists them.
    void keepCommits(const QString& repository, int number, const QStringList& commits) const;
    // Calls in the order they were made.
    QList<Call> calls() const;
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
    static QByteArray list(const QList<QByteArray>& items);
    // The JSON of `gh pr view --json commits` listing `commits`, as gh prints it.
    static QByteArray commitList(const QStringList& commits);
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
