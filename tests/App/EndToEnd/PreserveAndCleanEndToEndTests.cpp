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
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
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

// The ids of the review's lines, sorted.
QStringList sortedIds(const QVariantList& lines)
{
    QStringList ids;
    for (const QVariant& line : lines)
        ids.append(line.toMap().value("id").toString());
    ids.sort();
    return ids;
}

// The Recovery Vault's copies that the receipt names, by the bytes of their paths in the worktree.
QMap<QByteArray, QByteArray> vaultedFiles(AppModel& model, const CleanupReceipt& receipt)
{
    QMap<QByteArray, QByteArray> vaulted;
    for (const RecoveryVaultEntry& entry : model.services().vault->entries()) {
        if (receipt.recoveryVaultPaths.contains(entry.storedPath))
            vaulted.insert(PathBytes::encode(entry.relativePath), ByteNamedFiles::read(entry.storedPath));
    }
    return vaulted;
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

    // Lists the worktree again after a test wrote to it, its files an hour old.
    void refreshAfterWriting()
    {
        ageAllBeneath(PathBytes::encode(worktree));
        ASSERT_TRUE(settle(model->refreshWorktrees(true)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->sizingProgress(); }, 60000));
    }

    // Opens the review of the listed worktree and waits for its preflight; null when it is not
    // listed or does not reach the review.
    std::unique_ptr<CleanupReviewSession> openedReview()
    {
        const std::optional<Worktree> listed = found();
        EXPECT_TRUE(listed);
        if (!listed)
            return nullptr;
        auto session = std::make_unique<CleanupReviewSession>(*model, *listed);
        session->begin();
        EXPECT_TRUE(QTest::qWaitFor([&] { return session->phase() != CleanupReviewSession::Phase::checking; }, 60000));
        EXPECT_EQ(session->phaseRaw(), "review") << session->blockedMessage().toStdString();
        return session->phaseRaw() == "review" ? std::move(session) : nullptr;
    }

    // Confirms the review and waits for its run; the receipt when the run preserved the work on a
    // recovery branch and removed the worktree.
    std::optional<CleanupReceipt> confirmedAndRemoved(CleanupReviewSession& session)
    {
        session.start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return session.phase() == CleanupReviewSession::Phase::finished; }, 120000));
        if (!session.receipt())
            return std::nullopt;
        const CleanupReceipt& receipt = *session.receipt();
        EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << receipt.errorSummary.text().value_or("").toStdString();
        EXPECT_TRUE(receipt.recoveryBranch);
        EXPECT_FALSE(QFileInfo::exists(worktree));
        if (receipt.outcome != CleanupOutcome::succeeded || !receipt.recoveryBranch)
            return std::nullopt;
        return receipt;
    }

    // Opens the review, checks what it says, confirms it and waits for the receipt.
    std::unique_ptr<CleanupReviewSession> reviewAndConfirm()
    {
        std::unique_ptr<CleanupReviewSession> session = openedReview();
        if (!session)
            return nullptr;

        const QStringList found = endToEndTexts(session->foundRows());
        EXPECT_TRUE(found.contains("Tracked changes=1")) << found.join(", ").toStdString();
        EXPECT_TRUE(found.contains("Untracked files=1")) << found.join(", ").toStdString();
        EXPECT_TRUE(session->requiresPreservation());
        EXPECT_EQ(session->remoteName(), "origin");
        EXPECT_EQ(session->resolvedBaseBranch(), "main");
        const QStringList sensitive = endToEndTexts(session->sensitiveLines());
        EXPECT_EQ(sensitive.size(), 1);
        // The file's allocated size, marked as an estimate as every size of the review is.
        EXPECT_TRUE(sensitive.value(0).startsWith("• .env · ~")) << sensitive.join(", ").toStdString();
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
    refreshAfterWriting();
    const QMap<QByteArray, QByteArray> before = ByteNamedFiles::beneath(worktree);

    const std::unique_ptr<CleanupReviewSession> opened = openedReview();
    ASSERT_TRUE(opened);
    CleanupReviewSession& session = *opened;
    const QStringList sensitive = endToEndTexts(session.sensitiveLines());
    EXPECT_TRUE(std::any_of(sensitive.cbegin(), sensitive.cend(), [](const QString& line) {
        return line.startsWith("• secrets · ") && line.endsWith(" · folder of 2 file(s)");
    })) << sensitive.join(" / ").toStdString();
    // What disappears is what rebuilds or was never meant to be kept: no sensitive entry.
    EXPECT_EQ(sortedIds(session.disappearingLines()), (QStringList{"node_modules", "notes"}));

    const std::optional<CleanupReceipt> removed = confirmedAndRemoved(session);
    ASSERT_TRUE(removed);
    const CleanupReceipt& receipt = *removed;

    const QMap<QByteArray, QByteArray> pushed = ByteNamedFiles::inCommit(sandbox, fixture.remote, *receipt.recoveryBranch);
    const QMap<QByteArray, QByteArray> vaulted = vaultedFiles(*model, receipt);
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

// A clone that holds nothing of its own, in build output, is named under what disappears and goes
// with the worktree.
TEST_F(PreserveAndCleanEndToEnd, APristineCloneInsideIsListedUnderWhatDisappears)
{
    QFile exclude(fixture.repository + "/.git/info/exclude");
    ASSERT_TRUE(exclude.open(QIODevice::Append));
    exclude.write("build/\n");
    exclude.close();
    fixture.sandbox.git(worktree, {"clone", "--quiet", fixture.remote, "build/_deps/googletest-src"});
    refreshAfterWriting();

    const std::unique_ptr<CleanupReviewSession> opened = openedReview();
    ASSERT_TRUE(opened);
    const QStringList disappearing = endToEndTexts(opened->disappearingLines());
    EXPECT_TRUE(disappearing.contains("• build/_deps/googletest-src · a clone whose commits are all on its remote"))
        << disappearing.join(" / ").toStdString();
    EXPECT_TRUE(confirmedAndRemoved(*opened));
    EXPECT_FALSE(QFileInfo::exists(worktree));
}

// Git reports a wholly ignored folder as one entry, named by its own plain name; the secrets inside
// such folders reach the review and the Recovery Vault all the same, and the review lists the rest.
TEST_F(PreserveAndCleanEndToEnd, SecretsInsidePlainlyNamedIgnoredFoldersGoToTheVault)
{
    QFile exclude(fixture.repository + "/.git/info/exclude");
    ASSERT_TRUE(exclude.open(QIODevice::Append));
    exclude.write("local/\nkeys/\n");
    exclude.close();
    const QMap<QByteArray, QByteArray> secrets{{".env", "TOKEN=local-only\n"},
                                               {"local/.env", "TOKEN=in-a-plain-folder\n"},
                                               {"local/id_rsa", "-----BEGIN OPENSSH PRIVATE KEY-----\n"},
                                               {"keys/server.pem", "-----BEGIN CERTIFICATE-----\n"}};
    QStringList secretPaths;
    for (auto it = secrets.cbegin(); it != secrets.cend(); ++it) {
        fixture.sandbox.writeFile(worktree, QString::fromUtf8(it.key()), it.value());
        secretPaths.append(QString::fromUtf8(it.key()));
    }
    fixture.sandbox.writeFile(worktree, "local/settings.txt", "theme=dark\n");
    refreshAfterWriting();
    const QMap<QByteArray, QByteArray> before = ByteNamedFiles::beneath(worktree);

    const std::unique_ptr<CleanupReviewSession> opened = openedReview();
    ASSERT_TRUE(opened);
    CleanupReviewSession& session = *opened;
    EXPECT_EQ(sortedIds(session.sensitiveLines()), secretPaths);
    const QStringList disappearing = sortedIds(session.disappearingLines());
    EXPECT_EQ(disappearing, (QStringList{"keys", "local", "node_modules", "notes"}));
    EXPECT_GE(endToEndTexts(session.disappearingLines())
                  .indexOf(QRegularExpression("^• local · .* · except its sensitive files, kept in the Recovery Vault$")),
              0)
        << endToEndTexts(session.disappearingLines()).join(" / ").toStdString();

    const std::optional<CleanupReceipt> removed = confirmedAndRemoved(session);
    ASSERT_TRUE(removed);
    const CleanupReceipt& receipt = *removed;

    // Every sensitive byte is in the vault; every other file is on the remote or lies in an entry
    // the review listed under what disappears.
    EXPECT_EQ(vaultedFiles(*model, receipt), secrets);
    const QMap<QByteArray, QByteArray> pushed = ByteNamedFiles::inCommit(fixture.sandbox, fixture.remote, *receipt.recoveryBranch);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (secrets.contains(it.key()))
            continue;
        const bool listedAsDisappearing = std::any_of(disappearing.cbegin(), disappearing.cend(), [&](const QString& entry) {
            return it.key().startsWith(entry.toUtf8() + "/");
        });
        EXPECT_TRUE(listedAsDisappearing || pushed.value(it.key(), "<absent>") == it.value())
            << it.key().toStdString() << " was neither kept nor listed";
    }
}

// A key behind "id_rsa -> private/real" and a folder of plain-named settings behind ".secrets ->
// config/local", both ignored: the review says the vault keeps each link and what it leads to, the
// run keeps their bytes beside the links, and restored through the application model into one
// folder the links lead to them again, the window saying where.
TEST_F(PreserveAndCleanEndToEnd, WhatALinkWithASecretsNameLeadsToIsKeptAndRestoredBehindIt)
{
    QFile exclude(fixture.repository + "/.git/info/exclude");
    ASSERT_TRUE(exclude.open(QIODevice::Append));
    exclude.write("private/\nconfig/local/\n.secrets\n");
    exclude.close();
    const QByteArray key = "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n";
    const QMap<QString, QByteArray> kept{{"private/real", key}, {"config/local/a.txt", "alpha\n"}, {"config/local/b.txt", "beta\n"}};
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        fixture.sandbox.writeFile(worktree, it.key(), it.value());
    ASSERT_TRUE(QFile::link("private/real", worktree + "/id_rsa"));
    ASSERT_TRUE(QFile::link("config/local", worktree + "/.secrets"));
    refreshAfterWriting();

    const std::unique_ptr<CleanupReviewSession> opened = openedReview();
    ASSERT_TRUE(opened);
    const QStringList sensitive = endToEndTexts(opened->sensitiveLines());
    const QStringList expected{
        "^• id_rsa · .* · untracked, kept out of the commit · link to private/real; the vault keeps the link and what it leads to$",
        "^• private/real · .* · what id_rsa leads to$",
        "^• \\.secrets · .* · link to config/local; the vault keeps the link and what it leads to$",
        "^• config/local · .* · what \\.secrets leads to · folder of 2 file\\(s\\)$",
    };
    for (const QString& pattern : expected)
        EXPECT_GE(sensitive.indexOf(QRegularExpression(pattern)), 0) << pattern.toStdString() << " in " << sensitive.join(" / ").toStdString();
    const QStringList disappearing = endToEndTexts(opened->disappearingLines());
    EXPECT_GE(disappearing.indexOf(QRegularExpression("^• private · .* · except its sensitive files, kept in the Recovery Vault$")), 0)
        << disappearing.join(" / ").toStdString();
    EXPECT_EQ(sortedIds(opened->disappearingLines()), (QStringList{"node_modules", "notes", "private"}));

    const std::optional<CleanupReceipt> removed = confirmedAndRemoved(*opened);
    ASSERT_TRUE(removed);
    const QMap<QByteArray, QByteArray> vaulted = vaultedFiles(*model, *removed);
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        EXPECT_EQ(vaulted.value(it.key().toUtf8()), it.value()) << it.key().toStdString();

    // Each link before what it leads to: the window says where the vault keeps that.
    const QString restored = settingsFolder.filePath("restored");
    QMap<QString, QString> said;
    QObject::connect(model.get(), &AppModel::vaultRestoreFinished, [&](const QString& id, const QString& error, const QString& sentence) {
        said.insert(id, error.isEmpty() ? sentence : "failed: " + error);
    });
    QList<RecoveryVaultEntry> entries;
    for (const RecoveryVaultEntry& entry : model->vaultEntries()) {
        if (removed->recoveryVaultPaths.contains(entry.storedPath))
            entries.append(entry);
    }
    std::ranges::stable_sort(entries, std::ranges::greater{}, [](const RecoveryVaultEntry& entry) { return entry.linkTarget.has_value(); });
    ASSERT_EQ(entries.size(), 6);
    for (const RecoveryVaultEntry& entry : entries)
        ASSERT_TRUE(settle(model->restoreVaultEntry(entry.id.toString(QUuid::WithoutBraces), restored + "/" + entry.relativePath)));
    for (const RecoveryVaultEntry& entry : entries) {
        if (entry.relativePath != "id_rsa")
            continue;
        EXPECT_EQ(said.value(entry.id.toString(QUuid::WithoutBraces)),
                  "id_rsa was restored to " + restored + "/id_rsa as a link to private/real, which leads to " + restored
                      + "/private/real, as it led within its worktree. Nothing is at " + restored
                      + "/private/real now; the Recovery Vault keeps private/real, which can be restored there.");
    }
    QFile restoredKey(restored + "/id_rsa");
    ASSERT_TRUE(restoredKey.open(QIODevice::ReadOnly));
    EXPECT_EQ(restoredKey.readAll(), key);
    QFile restoredSetting(restored + "/.secrets/b.txt");
    ASSERT_TRUE(restoredSetting.open(QIODevice::ReadOnly));
    EXPECT_EQ(restoredSetting.readAll(), "beta\n");
}

// A password in an untracked "config/prod.json", linked from inside an ignored "secrets/" folder
// ("secrets/prod.json -> ../config/prod.json"): the review says it is kept out of the commit as what
// that link leads to, no branch of the remote holds it after the run, the vault does, and restored
// through the application model into one folder the link reads it again.
TEST_F(PreserveAndCleanEndToEnd, WhatALinkInsideASecretsFolderLeadsToIsOnNoRemoteAndRestoresBehindIt)
{
    QFile exclude(fixture.repository + "/.git/info/exclude");
    ASSERT_TRUE(exclude.open(QIODevice::Append));
    exclude.write("secrets/\n");
    exclude.close();
    const QByteArray password = "{\"database\": {\"password\": \"correct horse battery staple\"}}\n";
    fixture.sandbox.writeFile(worktree, "config/prod.json", password);
    QDir().mkpath(worktree + "/secrets");
    ASSERT_TRUE(QFile::link("../config/prod.json", worktree + "/secrets/prod.json"));
    refreshAfterWriting();

    const std::unique_ptr<CleanupReviewSession> opened = openedReview();
    ASSERT_TRUE(opened);
    const QStringList sensitive = endToEndTexts(opened->sensitiveLines());
    EXPECT_GE(sensitive.indexOf(QRegularExpression(
                  "^• config/prod\\.json · .* · untracked, kept out of the commit · what secrets/prod\\.json leads to$")),
              0)
        << sensitive.join(" / ").toStdString();
    const std::optional<CleanupReceipt> removed = confirmedAndRemoved(*opened);
    ASSERT_TRUE(removed);

    // No object any ref of the remote reaches holds the password.
    const QString probe = fixture.sandbox.writeFile(settingsFolder.path(), "probe.json", password);
    const QString id = QString::fromUtf8(fixture.sandbox.git(fixture.remote, {"hash-object", probe})).trimmed();
    EXPECT_FALSE(onRemote({"rev-list", "--all", "--objects"}).contains(id));
    EXPECT_EQ(QString::fromUtf8(fixture.sandbox.git(fixture.remote, {"show", *removed->recoveryBranch + ":src/idea.txt"})).trimmed(),
              "an idea worth keeping");
    EXPECT_EQ(vaultedFiles(*model, *removed).value("config/prod.json"), password);

    const QString restored = settingsFolder.filePath("restored");
    QMap<QString, QString> said;
    QObject::connect(model.get(), &AppModel::vaultRestoreFinished, [&](const QString& id, const QString& error, const QString& sentence) {
        said.insert(id, error.isEmpty() ? sentence : "failed: " + error);
    });
    int restoredCount = 0;
    for (const RecoveryVaultEntry& entry : model->vaultEntries()) {
        if (!removed->recoveryVaultPaths.contains(entry.storedPath))
            continue;
        ASSERT_TRUE(settle(model->restoreVaultEntry(entry.id.toString(QUuid::WithoutBraces), restored + "/" + entry.relativePath)));
        ++restoredCount;
    }
    EXPECT_EQ(restoredCount, 3) << ".env, the link and what it leads to";
    EXPECT_TRUE(QTest::qWaitFor([&] { return said.size() == restoredCount; }, 10000));
    for (const QString& sentence : said)
        EXPECT_FALSE(sentence.startsWith("failed: ")) << sentence.toStdString();
    QFile throughTheLink(restored + "/secrets/prod.json");
    ASSERT_TRUE(throughTheLink.open(QIODevice::ReadOnly));
    EXPECT_EQ(throughTheLink.readAll(), password);
    EXPECT_TRUE(QFileInfo(restored + "/secrets/prod.json").isSymLink());
}
