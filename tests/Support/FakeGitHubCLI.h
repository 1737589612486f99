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
class FakeGitHubCLI {
public:
    // The commands told apart: "version", "auth-status", "repo-view", "pr-list", "pr-create".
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
    };

    FakeGitHubCLI();

    QString executablePath() const { return m_folder.filePath(QStringLiteral("gh")); }

    // The answer to every call of `command`, or, with `call` (1-based), to that call only.
    void answer(const QString& command, const Answer& answer, int call = 0) const;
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
    static QByteArray list(const QList<QByteArray>& items);

private:
    TemporaryFolder m_folder;
};
