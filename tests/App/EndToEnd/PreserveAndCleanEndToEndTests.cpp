// The review sheet's session over the application model as the program builds it: the system's own
// services, the real git, a private home (the test main's), a watched folder holding a repository
// whose origin is a bare repository beside it, and a linked worktree with work in it.
#include "App/SystemAppServices.h"
#include "ApplicationModel/AppModel.h"
#include "Features/CleanupReview/CleanupReviewSession.h"
#include "Persistence/SettingsStore.h"
#include "Shared/Formatting/ByteFormatting.h"
#include "Shared/Foundation/PathBytes.h"
#include "Support/ByteNamedFiles.h"
#include "Support/GitWorktreeFixture.h"
#include "Support/TemporaryFolder.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include <sys/time.h>

namespace {

template <class T> bool settle(QFuture<T> future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 60000);
}

// Every file beneath `folder` but git's own, with its contents.
QMap<QString, QByteArray> filesBeneath(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        if (relative == QLatin1String(".git"))
            continue;
        QFile file(path);
        files.insert(relative, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
    return files;
}

// Sets the modification time of `path` (not following a link) `seconds` into the past.
void age(const QString& path, int seconds)
{
    const timeval then{QDateTime::currentSecsSinceEpoch() - seconds, 0};
    const timeval times[2] = {then, then};
    ASSERT_EQ(::lutimes(QFile::encodeName(path).constData(), times), 0) << path.toStdString();
}

QStringList endToEndTexts(const QVariantList& lines)
{
    QStringList texts;
    for (const QVariant& line : lines) {
        const QVariantMap map = line.toMap();
        texts.append(map.contains(QStringLiteral("label"))
                         ? map.value(QStringLiteral("label")).toString() + QLatin1Char('=') + map.value(QStringLiteral("value")).toString()
                         : map.value(QStringLiteral("text")).toString());
    }
    return texts;
}

} // namespace

class PreserveAndCleanEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        GitSandbox& sandbox = fixture.sandbox;
        sandbox.git(fixture.repository, {"config", "user.name", "End To End"});
        sandbox.git(fixture.repository, {"config", "user.email", "e2e@example.com"});
        worktree = fixture.addWorktree("feature");
        sandbox.writeFile(worktree, "README.md", "rewritten by hand\n");
        sandbox.writeFile(worktree, "src/idea.txt", "an idea worth keeping\n");
        sandbox.writeFile(worktree, ".env", "TOKEN=local-only\n");
        sandbox.writeFile(worktree, "node_modules/left-pad/index.js", "module.exports = 1;\n");
        sandbox.writeFile(worktree, "notes/todo.md", "ask about the schema\n");
        // An hour old: files changed minutes ago would stop the cleanup as work in progress.
        age(worktree, 3600);
        age(worktree + "/.git", 3600);

        settings = std::make_unique<SettingsStore>(SettingsStore::defaultsAt(settingsFolder.filePath("Tallowmere.json")));
        settings->setMonitoringEnabled(false);
        model = std::make_unique<AppModel>(systemAppServices(settings.get()));
        ASSERT_TRUE(settle(model->start()));
        ASSERT_TRUE(model->services().coordinator) << model->gitStatusMessage().value_or("").toStdString();
        ASSERT_TRUE(settle(model->addWatchedFolder(sandbox.path())));
        ASSERT_TRUE(settle(model->refreshWorktrees(true)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->sizingProgress(); }, 60000));
    }

    std::optional<Worktree> found() const
    {
        for (const Worktree& listed : model->worktrees()) {
            if (listed.id() == QDir::cleanPath(worktree))
                return listed;
        }
        return std::nullopt;
    }

    // Opens the review, checks what it says, confirms it and waits for the receipt.
    std::unique_ptr<CleanupReviewSession> reviewAndConfirm()
    {
        const std::optional<Worktree> listed = found();
        EXPECT_TRUE(listed);
        if (!listed)
            return nullptr;
        auto session = std::make_unique<CleanupReviewSession>(*model, *listed);
        session->begin();
        EXPECT_TRUE(QTest::qWaitFor([&] { return session->phase() != CleanupReviewSession::Phase::checking; }, 60000));
        EXPECT_EQ(session->phaseRaw(), "review") << session->blockedMessage().toStdString();

        const QStringList found = endToEndTexts(session->foundRows());
        EXPECT_TRUE(found.contains("Tracked changes=1")) << found.join(", ").toStdString();
        EXPECT_TRUE(found.contains("Untracked files=1")) << found.join(", ").toStdString();
        EXPECT_TRUE(session->requiresPreservation());
        EXPECT_EQ(session->remoteName(), "origin");
        EXPECT_EQ(session->resolvedBaseBranch(), "main");
        const QStringList sensitive = endToEndTexts(session->sensitiveLines());
        EXPECT_EQ(sensitive.size(), 1);
        EXPECT_TRUE(sensitive.value(0).startsWith("• .env · ")) << sensitive.join(", ").toStdString();
        // In the worktree's order, largest first: the notes and the dependencies, never the .env.
        QStringList disappearing = endToEndTexts(session->disappearingLines());
        disappearing.sort();
        EXPECT_EQ(disappearing.size(), 2) << disappearing.join(" / ").toStdString();
        EXPECT_TRUE(disappearing.value(0).startsWith("• node_modules · ~")) << disappearing.join(" / ").toStdString();
        EXPECT_TRUE(disappearing.value(0).endsWith(" · rebuilt by npm install / pnpm install / yarn"));
        EXPECT_TRUE(disappearing.value(1).startsWith("• notes · ~"));
        EXPECT_TRUE(session->canStart());

        session->start();
        EXPECT_EQ(session->phase(), CleanupReviewSession::Phase::running);
        EXPECT_TRUE(QTest::qWaitFor([&] { return session->phase() == CleanupReviewSession::Phase::finished; }, 120000));
        EXPECT_TRUE(session->receipt());
        return session;
    }

    QString onRemote(const QStringList& arguments) const
    {
        return QString::fromUtf8(fixture.sandbox.git(fixture.remote, arguments)).trimmed();
    }

    GitWorktreeFixture fixture;
    QString worktree;
    TemporaryFolder settingsFolder;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<AppModel> model;
};

TEST_F(PreserveAndCleanEndToEnd, TheWorkGoesToTheRemoteAndTheWorktreeGoes)
{
    const std::unique_ptr<CleanupReviewSession> session = reviewAndConfirm();
    ASSERT_TRUE(session && session->receipt());
    const CleanupReceipt& receipt = *session->receipt();
    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << receipt.errorSummary.text().value_or("").toStdString();
    EXPECT_EQ(session->outcomeTitle(), "Cleaned");
    EXPECT_EQ(session->outcomeSymbol(), "checkmark.circle");
    EXPECT_TRUE(session->errorText().isEmpty());
    EXPECT_TRUE(session->partialNote().isEmpty());
    ASSERT_TRUE(receipt.recoveryBranch && receipt.preservedCommitSHA);
    EXPECT_EQ(endToEndTexts(session->receiptRows()),
              (QStringList{"Recovery branch=" + *receipt.recoveryBranch, "Commit=" + receipt.preservedCommitSHA->left(12),
                           "Recovery Vault=1 file(s)", "Reclaimed=" + ByteFormatting::estimatedString(receipt.reclaimedBytes)}));
    EXPECT_GT(receipt.reclaimedBytes, 0);

    // The remote holds the recovery branch at the preserved commit, with the tracked change and
    // the untracked file, and never the sensitive file.
    const QString branch = "refs/heads/" + *receipt.recoveryBranch;
    EXPECT_EQ(onRemote({"rev-parse", "--verify", branch}), *receipt.preservedCommitSHA);
    EXPECT_EQ(onRemote({"show", *receipt.preservedCommitSHA + ":README.md"}), "rewritten by hand");
    EXPECT_EQ(onRemote({"show", *receipt.preservedCommitSHA + ":src/idea.txt"}), "an idea worth keeping");
    EXPECT_EQ(onRemote({"ls-tree", "-r", "--name-only", *receipt.preservedCommitSHA}).split('\n').contains(".env"), false);
    // The sensitive file is in the Recovery Vault instead.
    ASSERT_EQ(receipt.recoveryVaultPaths.size(), 1);
    QFile copy(receipt.recoveryVaultPaths[0]);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "TOKEN=local-only\n");

    // The worktree is gone, from the disk, from git and from the model's list.
    EXPECT_FALSE(QFileInfo::exists(worktree));
    EXPECT_FALSE(QString::fromUtf8(fixture.sandbox.git(fixture.repository, {"worktree", "list", "--porcelain"})).contains(worktree));
    EXPECT_FALSE(found());
    EXPECT_EQ(model->receipts().value(0).id, receipt.id);
}

TEST_F(PreserveAndCleanEndToEnd, ARejectedPushKeepsTheWorktreeAndEveryFile)
{
    fixture.sandbox.installHook(fixture.repository + "/.git", "pre-push", "#!/bin/sh\necho 'pushes are frozen today' >&2\nexit 1\n");
    const QMap<QString, QByteArray> before = filesBeneath(worktree);
    ASSERT_TRUE(before.contains(".env") && before.contains("notes/todo.md") && before.contains("src/idea.txt"));

    const std::unique_ptr<CleanupReviewSession> session = reviewAndConfirm();
    ASSERT_TRUE(session && session->receipt());
    const CleanupReceipt& receipt = *session->receipt();
    EXPECT_EQ(receipt.outcome, CleanupOutcome::partiallyCompleted);
    EXPECT_FALSE(receipt.removalSucceeded);
    EXPECT_EQ(session->outcomeTitle(), "Preserved, not removed");
    EXPECT_TRUE(session->errorText().contains("pushes are frozen today")) << session->errorText().toStdString();
    EXPECT_EQ(session->partialNote(), "Your work was committed to the recovery branch in this repository, but not pushed. "
                                      "The worktree was left in place.");
    ASSERT_TRUE(receipt.recoveryBranch);
    EXPECT_TRUE(endToEndTexts(session->receiptRows()).contains("Reclaimed=" + ByteFormatting::estimatedString(0)));

    // Nothing reached the remote; the worktree and every file in it are where they were, back on
    // its own branch, the work committed on the local recovery branch.
    EXPECT_TRUE(onRemote({"for-each-ref", "refs/heads/" + *receipt.recoveryBranch}).isEmpty());
    EXPECT_EQ(filesBeneath(worktree), before);
    EXPECT_TRUE(found());
    ASSERT_TRUE(receipt.originalBranch);
    EXPECT_EQ(QString::fromUtf8(fixture.sandbox.git(worktree, {"rev-parse", "--abbrev-ref", "HEAD"})).trimmed(), *receipt.originalBranch);
    EXPECT_EQ(QString::fromUtf8(fixture.sandbox.git(worktree, {"show", *receipt.recoveryBranch + ":src/idea.txt"})).trimmed(),
              "an idea worth keeping");
}

namespace {

// Sets the modification time of everything beneath `folder` (by its bytes, links not followed)
// an hour into the past.
void ageAllBeneath(const QByteArray& folder)
{
    const timeval then{QDateTime::currentSecsSinceEpoch() - 3600, 0};
    const timeval times[2] = {then, then};
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.constData()), ::closedir);
    ASSERT_TRUE(listing) << folder.toStdString();
    while (const dirent* entry = ::readdir(listing.get())) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = folder + '/' + name;
        struct stat status {};
        ASSERT_EQ(::lstat(path.constData(), &status), 0);
        if (S_ISDIR(status.st_mode))
            ageAllBeneath(path);
        ASSERT_EQ(::lutimes(path.constData(), times), 0);
    }
    ASSERT_EQ(::lutimes(folder.constData(), times), 0);
}

} // namespace

// Through the review as the program runs it: a sensitive ignored folder, names that are not UTF-8
// (a changed tracked file, an untracked one, an ignored sensitive one) and an ignored .env. Every
// byte is on the remote's recovery branch or in the Recovery Vault afterwards, but for the entries
// the review lists under what disappears.
TEST_F(PreserveAndCleanEndToEnd, EveryByteIsOnTheRemoteOrInTheVault)
{
    GitSandbox& sandbox = fixture.sandbox;
    QFile exclude(fixture.repository + "/.git/info/exclude");
    ASSERT_TRUE(exclude.open(QIODevice::Append));
    exclude.write("secrets/\n.env.*\n");
    exclude.close();
    ASSERT_TRUE(ByteNamedFiles::write(worktree, "caf\xe9.txt", "first\n"));
    sandbox.git(worktree, {"add", "--all"});
    sandbox.git(worktree, {"commit", "--quiet", "-m", "a Latin-1 name"});
    ASSERT_TRUE(ByteNamedFiles::write(worktree, "caf\xe9.txt", "changed\n"));
    ASSERT_TRUE(ByteNamedFiles::write(worktree, "d\xe9j\xe0 vu.txt", "untracked\n"));
    ASSERT_TRUE(ByteNamedFiles::write(worktree, ".env.d\xe9v", "TOKEN=latin-1\n"));
    ASSERT_TRUE(ByteNamedFiles::write(worktree, "secrets/prod.key", "-----BEGIN KEY-----\n"));
    ASSERT_TRUE(ByteNamedFiles::write(worktree, "secrets/cl\xe9s/deploy.pem", "pem\n"));
    ageAllBeneath(PathBytes::encode(worktree));
    ASSERT_TRUE(settle(model->refreshWorktrees(true)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->sizingProgress(); }, 60000));
    const QMap<QByteArray, QByteArray> before = ByteNamedFiles::beneath(worktree);

    const std::optional<Worktree> listed = found();
    ASSERT_TRUE(listed);
    CleanupReviewSession session(*model, *listed);
    session.begin();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.phase() != CleanupReviewSession::Phase::checking; }, 60000));
    ASSERT_EQ(session.phaseRaw(), "review") << session.blockedMessage().toStdString();
    const QStringList sensitive = endToEndTexts(session.sensitiveLines());
    EXPECT_TRUE(std::any_of(sensitive.cbegin(), sensitive.cend(), [](const QString& line) {
        return line.startsWith("• secrets · ") && line.endsWith(" · folder of 2 file(s)");
    })) << sensitive.join(" / ").toStdString();
    // What disappears is what rebuilds or was never meant to be kept: no sensitive entry.
    QStringList disappearing;
    for (const QVariant& line : session.disappearingLines())
        disappearing.append(line.toMap().value("id").toString());
    disappearing.sort();
    EXPECT_EQ(disappearing, (QStringList{"node_modules", "notes"}));

    session.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.phase() == CleanupReviewSession::Phase::finished; }, 120000));
    ASSERT_TRUE(session.receipt());
    const CleanupReceipt& receipt = *session.receipt();
    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << receipt.errorSummary.text().value_or("").toStdString();
    ASSERT_TRUE(receipt.recoveryBranch);
    EXPECT_FALSE(QFileInfo::exists(worktree));

    const QMap<QByteArray, QByteArray> pushed = ByteNamedFiles::inCommit(sandbox, fixture.remote, *receipt.recoveryBranch);
    QMap<QByteArray, QByteArray> vaulted;
    for (const RecoveryVaultEntry& entry : model->services().vault->entries()) {
        if (receipt.recoveryVaultPaths.contains(entry.storedPath))
            vaulted.insert(PathBytes::encode(entry.relativePath), ByteNamedFiles::read(entry.storedPath));
    }
    EXPECT_EQ(vaulted.size(), receipt.recoveryVaultPaths.size());
    EXPECT_EQ(vaulted.keys(), (QList<QByteArray>{".env", ".env.d\xe9v", "secrets/cl\xe9s/deploy.pem", "secrets/prod.key"}));
    int kept = 0;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (it.key().startsWith("node_modules/") || it.key().startsWith("notes/"))
            continue;
        EXPECT_TRUE(pushed.value(it.key(), "<absent>") == it.value() || vaulted.value(it.key(), "<absent>") == it.value())
            << it.key().toHex().toStdString() << " is neither on the remote nor in the vault";
        ++kept;
    }
    EXPECT_GE(kept, 8);
}
