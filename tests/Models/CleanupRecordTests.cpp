#include "Models/CleanupOutcome.h"
#include "Models/CleanupReceipt.h"
#include "Models/CleanupStage.h"
#include "Models/RecoveryVaultEntry.h"
#include "Persistence/JsonDocumentCoding.h"
#include "Shared/Formatting/DateFormatting.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

const QDateTime ended(QDate(2026, 3, 14), QTime(15, 9, 26), QTimeZone::utc());

// A run that preserved the work and then could not remove the worktree: every optional present.
CleanupReceipt preservedReceipt()
{
    return {
        .id = QUuid("{0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}"),
        .date = ended,
        .repositoryName = "harbor",
        .repositoryRoot = "/home/ada/src/harbor",
        .worktreePath = "/home/ada/src/harbor-wt/fix-login",
        .originalBranch = "fix-login",
        .originalHeadSHA = "1111111111111111111111111111111111111111",
        .safety = WorktreeSafety::dirtyTrackedChanges,
        .sizeBeforeBytes = 9'007'199'254'740'993,
        .recoveryBranch = "tallowmere/recovery/fix-login-20260314-150926",
        .preservedCommitSHA = "2222222222222222222222222222222222222222",
        .remoteHost = "github.com",
        .pullRequestURL = "https://github.com/ada/harbor/pull/42",
        .pullRequestNumber = 42,
        .recoveryVaultPaths = {"/vault/a/.env", "/vault/a/notes.txt", "/vault/a/local.json"},
        .removalSucceeded = false,
        .reclaimedBytes = 0,
        .errorSummary = "Worktree removal failed at /home/ada/src/harbor-wt/fix-login: busy",
        .finalStage = CleanupStage::failed,
        .outcome = CleanupOutcome::partiallyCompleted,
    };
}

// A run with no branch, nothing preserved, no pull request, no vault copies and no error.
CleanupReceipt bareReceipt()
{
    return {
        .id = QUuid("{9F8E7D6C-5B4A-4392-8170-6F5E4D3C2B1A}"),
        .date = ended,
        .repositoryName = "harbor",
        .repositoryRoot = "/home/ada/src/harbor",
        .worktreePath = "/home/ada/src/harbor-wt/detached",
        .safety = WorktreeSafety::cleanDisposable,
        .sizeBeforeBytes = 4096,
        .removalSucceeded = true,
        .reclaimedBytes = 4096,
        .finalStage = CleanupStage::completed,
        .outcome = CleanupOutcome::succeeded,
    };
}

const QByteArray bareReceiptJson = R"({
    "date": "2026-03-14T15:09:26Z",
    "finalStage": "completed",
    "id": "9F8E7D6C-5B4A-4392-8170-6F5E4D3C2B1A",
    "outcome": "succeeded",
    "reclaimedBytes": 4096,
    "recoveryVaultPaths": [
    ],
    "removalSucceeded": true,
    "repositoryName": "harbor",
    "repositoryRoot": "/home/ada/src/harbor",
    "safety": "cleanDisposable",
    "schemaVersion": 1,
    "sizeBeforeBytes": 4096,
    "worktreePath": "/home/ada/src/harbor-wt/detached"
}
)";

const QByteArray preservedReceiptJson = R"({
    "date": "2026-03-14T15:09:26Z",
    "errorSummary": "Worktree removal failed at /home/ada/src/harbor-wt/fix-login: busy",
    "finalStage": "failed",
    "id": "0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9",
    "originalBranch": "fix-login",
    "originalHeadSHA": "1111111111111111111111111111111111111111",
    "outcome": "partiallyCompleted",
    "preservedCommitSHA": "2222222222222222222222222222222222222222",
    "pullRequestNumber": 42,
    "pullRequestURL": "https://github.com/ada/harbor/pull/42",
    "reclaimedBytes": 0,
    "recoveryBranch": "tallowmere/recovery/fix-login-20260314-150926",
    "recoveryVaultPaths": [
        "/vault/a/.env",
        "/vault/a/notes.txt",
        "/vault/a/local.json"
    ],
    "remoteHost": "github.com",
    "removalSucceeded": false,
    "repositoryName": "harbor",
    "repositoryRoot": "/home/ada/src/harbor",
    "safety": "dirtyTrackedChanges",
    "schemaVersion": 1,
    "sizeBeforeBytes": 9007199254740993,
    "worktreePath": "/home/ada/src/harbor-wt/fix-login"
}
)";

QByteArray encoded(const QJsonObject& object)
{
    return QJsonDocument(object).toJson();
}

QJsonObject parsed(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

TEST(CleanupStage, SixteenStagesInOrderWithCaseNamesAsRawValues)
{
    const auto stages = allCases<CleanupStage>();
    ASSERT_EQ(stages.size(), 16u);
    EXPECT_EQ(stages.front(), CleanupStage::preparing);
    EXPECT_EQ(stages.back(), CleanupStage::cancelled);
    EXPECT_EQ(toRaw(CleanupStage::creatingPullRequest), "creatingPullRequest");
    EXPECT_EQ(title(CleanupStage::archivingLocalFiles), "Copying local-only files to the Recovery Vault");
    EXPECT_EQ(fromRaw<CleanupStage>("staging"), CleanupStage::staging);
    EXPECT_EQ(fromRaw<CleanupStage>("Staging reviewed files"), std::nullopt);
    EXPECT_EQ(fromRaw<CleanupStage>("Staging"), std::nullopt);
    for (const auto stage : stages)
        EXPECT_EQ(fromRaw<CleanupStage>(toRaw(stage)), stage);
}

TEST(CleanupOutcome, TitlesAndRawValues)
{
    const std::pair<CleanupOutcome, const char*> titles[] = {
        {CleanupOutcome::succeeded, "Cleaned"},
        {CleanupOutcome::failed, "Failed"},
        {CleanupOutcome::cancelled, "Cancelled"},
        {CleanupOutcome::partiallyCompleted, "Preserved, not removed"},
        {CleanupOutcome::interrupted, "Interrupted"},
    };
    ASSERT_EQ(allCases<CleanupOutcome>().size(), 5u);
    for (const auto& [outcome, text] : titles) {
        EXPECT_EQ(title(outcome), text);
        EXPECT_EQ(fromRaw<CleanupOutcome>(toRaw(outcome)), outcome);
    }
    EXPECT_EQ(toRaw(CleanupOutcome::partiallyCompleted), "partiallyCompleted");
    EXPECT_EQ(toRaw(CleanupOutcome::interrupted), "interrupted");
    EXPECT_EQ(fromRaw<CleanupOutcome>("Cleaned"), std::nullopt);
    EXPECT_EQ(symbolName(CleanupOutcome::succeeded), "checkmark.circle");
    EXPECT_EQ(symbolName(CleanupOutcome::interrupted), "exclamationmark.octagon");
    EXPECT_EQ(symbolName(CleanupOutcome::failed), "exclamationmark.triangle");
}

TEST(CleanupReceipt, StoredFormMatchesTheGoldenTextBothWays)
{
    const std::pair<CleanupReceipt, QByteArray> goldens[] = {
        {bareReceipt(), bareReceiptJson},
        {preservedReceipt(), preservedReceiptJson},
    };
    for (const auto& [receipt, json] : goldens) {
        EXPECT_EQ(encoded(toJson(receipt)), json);
        EXPECT_EQ(cleanupReceiptFromJson(parsed(json)), receipt);
    }
    // The receipts file is a list of these records.
    const auto coding = jsonListCoding<CleanupReceipt>(
        [](const CleanupReceipt& receipt) { return toJson(receipt); }, cleanupReceiptFromJson);
    const std::vector<CleanupReceipt> list{preservedReceipt(), bareReceipt()};
    EXPECT_EQ(coding.decode(coding.encode(list)), list);
}

TEST(CleanupReceipt, DatesKeepWholeSecondsOnly)
{
    CleanupReceipt receipt = bareReceipt();
    receipt.date = ended.addMSecs(250);
    const auto decoded = cleanupReceiptFromJson(toJson(receipt));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->date, ended);
    EXPECT_NE(*decoded, receipt);
}

TEST(CleanupReceipt, DecodingIsStrictAboutRequiredFieldsTypesAndRawValues)
{
    const QJsonObject json = parsed(preservedReceiptJson);
    for (const char* key : {"schemaVersion", "id", "date", "repositoryName", "repositoryRoot", "worktreePath", "safety",
                            "sizeBeforeBytes", "recoveryVaultPaths", "removalSucceeded", "reclaimedBytes",
                            "finalStage", "outcome"}) {
        QJsonObject missing = json;
        missing.remove(key);
        EXPECT_FALSE(cleanupReceiptFromJson(missing).has_value()) << key;
    }
    const std::pair<const char*, QJsonValue> wrong[] = {
        {"finalStage", "Completed"},
        {"outcome", "Cleaned"},
        {"safety", "safe"},
        {"id", "0a1b2c3d"},
        {"date", "14 March 2026"},
        {"date", 1773500966},
        {"removalSucceeded", 0},
        {"sizeBeforeBytes", "4096"},
        {"pullRequestNumber", 4.5},
        {"recoveryVaultPaths", QJsonArray{1, 2}},
        {"originalBranch", false},
    };
    for (const auto& [key, value] : wrong) {
        QJsonObject broken = json;
        broken.insert(key, value);
        EXPECT_FALSE(cleanupReceiptFromJson(broken).has_value()) << key;
    }
}

TEST(CleanupReceipt, SchemaVersionIsKeptAndUnknownKeysAreDropped)
{
    for (const qint64 version : {0, 7}) {
        QJsonObject json = parsed(bareReceiptJson);
        json.insert("schemaVersion", version);
        const auto decoded = cleanupReceiptFromJson(json);
        ASSERT_TRUE(decoded.has_value()) << version;
        EXPECT_EQ(decoded->schemaVersion, version);
        EXPECT_EQ(toJson(*decoded).value("schemaVersion").toInteger(), version);
    }
    QJsonObject extra = parsed(bareReceiptJson);
    extra.insert("reviewer", "ada");
    extra.insert("originalBranch", QJsonValue::Null);
    const auto decoded = cleanupReceiptFromJson(extra);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, bareReceipt());
    EXPECT_EQ(encoded(toJson(*decoded)), bareReceiptJson);
}

TEST(CleanupReceipt, CredentialsInErrorTextsNeverReachTheReceipt)
{
    const QString gitError = "fatal: unable to access 'https://ada:ghp_secret@github.com/ada/harbor.git/': 403";
    const QString masked = "fatal: unable to access 'https://***@github.com/ada/harbor.git/': 403";

    CleanupReceipt receipt = bareReceipt();
    receipt.errorSummary = gitError;
    EXPECT_EQ(receipt.errorSummary.text(), masked);
    EXPECT_FALSE(encoded(toJson(receipt)).contains("ghp_secret"));
    EXPECT_FALSE(receipt.recoverySummary().contains("ghp_secret"));

    // A receipt file written before masking existed is masked as it is read.
    QJsonObject stored = toJson(bareReceipt());
    stored.insert("errorSummary", gitError);
    EXPECT_EQ(cleanupReceiptFromJson(stored)->errorSummary.text(), masked);
}

TEST(CleanupReceipt, RecoverySummaryListsOnlyThePresentFacts)
{
    const QString title = QString("Tallowmere cleanup \u2014 ") + DateFormatting::absolute(ended);
    EXPECT_EQ(bareReceipt().recoverySummary(),
              title + "\nRepository: harbor\nWorktree: /home/ada/src/harbor-wt/detached\nResult: Cleaned");

    EXPECT_EQ(preservedReceipt().recoverySummary(),
              title + "\nRepository: harbor"
                      "\nWorktree: /home/ada/src/harbor-wt/fix-login"
                      "\nOriginal branch: fix-login"
                      "\nRecovery branch: tallowmere/recovery/fix-login-20260314-150926"
                      "\nPreserved commit: 2222222222222222222222222222222222222222"
                      "\nPull request: https://github.com/ada/harbor/pull/42"
                      "\nRecovery Vault files: 3"
                      "\nResult: Preserved, not removed"
                      "\nError: Worktree removal failed at /home/ada/src/harbor-wt/fix-login: busy");

    // A present but empty text still gives its line.
    CleanupReceipt empty = bareReceipt();
    empty.originalBranch = "";
    empty.errorSummary = QString();
    EXPECT_EQ(empty.recoverySummary(),
              title + "\nRepository: harbor\nWorktree: /home/ada/src/harbor-wt/detached\nOriginal branch: "
                      "\nResult: Cleaned\nError: ");
}

// A run that preserved the work but opened no draft pull request though its plan asked for one
// keeps why; receipts stored before that was kept (the golden texts have no such key) still load.
TEST(CleanupReceipt, AReceiptKeepsWhyNoDraftPullRequestWasOpened)
{
    const QString withheld = "No draft pull request is opened: gh could not list this branch's pull requests, and a "
                             "draft might propose merged work again. gh said: HTTP 502: Bad Gateway. The work is "
                             "still pushed to the recovery branch.";
    CleanupReceipt receipt = preservedReceipt();
    receipt.pullRequestURL.reset();
    receipt.pullRequestNumber.reset();
    receipt.pullRequestWithheld = withheld;

    const QJsonObject json = toJson(receipt);
    EXPECT_EQ(json.value("pullRequestWithheld").toString(), withheld);
    EXPECT_EQ(cleanupReceiptFromJson(parsed(encoded(json))), receipt);
    EXPECT_TRUE(receipt.recoverySummary().contains("\nNote: " + withheld + "\n")) << receipt.recoverySummary().toStdString();

    const auto stored = cleanupReceiptFromJson(parsed(preservedReceiptJson));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->pullRequestWithheld, std::nullopt);
    EXPECT_FALSE(toJson(*stored).contains("pullRequestWithheld"));
    QJsonObject broken = parsed(preservedReceiptJson);
    broken.insert("pullRequestWithheld", 502);
    EXPECT_FALSE(cleanupReceiptFromJson(broken).has_value());
}

TEST(CleanupReceipt, NewestFirstKeepsTheStoreOrderForEqualDates)
{
    auto receipt = [](const char* name, const QDateTime& date) {
        CleanupReceipt made = bareReceipt();
        made.repositoryName = name;
        made.date = date;
        return made;
    };
    const auto sorted = newestFirst({receipt("old", ended.addDays(-1)), receipt("first", ended),
                                     receipt("new", ended.addDays(1)), receipt("second", ended)});
    QStringList names;
    for (const auto& item : sorted)
        names.append(item.repositoryName);
    EXPECT_EQ(names, (QStringList{"new", "first", "second", "old"}));
}

TEST(RecoveryVaultEntry, StoredFormMatchesTheGoldenTextBothWays)
{
    const RecoveryVaultEntry entry{
        .id = QUuid("{11111111-2222-4333-8444-555555555555}"),
        .receiptID = QUuid("{AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE}"),
        .repositoryName = "harbor",
        .originalWorktreePath = "/home/ada/src/harbor-wt/fix-login",
        .relativePath = "config/.env",
        .storedPath = "/vault/AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE/config/.env",
        .sizeBytes = 211,
        .reason = RecoveryVaultEntry::reasonFor(IgnoredEntryClass::sensitive),
        .archivedAt = ended,
    };
    const QByteArray json = R"({
    "archivedAt": "2026-03-14T15:09:26Z",
    "id": "11111111-2222-4333-8444-555555555555",
    "originalWorktreePath": "/home/ada/src/harbor-wt/fix-login",
    "reason": "Ignored file that looks sensitive; never pushed to a remote.",
    "receiptID": "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE",
    "relativePath": "config/.env",
    "repositoryName": "harbor",
    "schemaVersion": 1,
    "sizeBytes": 211,
    "storedPath": "/vault/AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE/config/.env"
}
)";
    EXPECT_EQ(encoded(toJson(entry)), json);
    // An entry without a recorded mode (as every index written before modes were kept) still reads.
    EXPECT_EQ(recoveryVaultEntryFromJson(parsed(json)), entry);

    RecoveryVaultEntry dated = entry;
    dated.modifiedAt = ended.addDays(-3);
    dated.expiresAt = ended.addDays(90);
    dated.mode = 0755;
    const QJsonObject datedJson = toJson(dated);
    EXPECT_EQ(datedJson.value("modifiedAt"), "2026-03-11T15:09:26Z");
    EXPECT_EQ(datedJson.value("expiresAt"), "2026-06-12T15:09:26Z");
    EXPECT_EQ(datedJson.value("mode"), 493);
    EXPECT_EQ(recoveryVaultEntryFromJson(datedJson), dated);
    QJsonObject textMode = datedJson;
    textMode.insert("mode", "0755");
    EXPECT_FALSE(recoveryVaultEntryFromJson(textMode).has_value());

    for (const char* key : {"schemaVersion", "id", "receiptID", "repositoryName", "originalWorktreePath", "relativePath",
                            "storedPath", "sizeBytes", "reason", "archivedAt"}) {
        QJsonObject missing = datedJson;
        missing.remove(key);
        EXPECT_FALSE(recoveryVaultEntryFromJson(missing).has_value()) << key;
    }
    QJsonObject badDate = datedJson;
    badDate.insert("expiresAt", "2026-06-12 15:09");
    EXPECT_FALSE(recoveryVaultEntryFromJson(badDate).has_value());
}

TEST(RecoveryVaultEntry, ReasonAndExpiry)
{
    EXPECT_EQ(RecoveryVaultEntry::reasonFor(IgnoredEntryClass::sensitive),
              "Ignored file that looks sensitive; never pushed to a remote.");
    for (const auto other : {std::optional<IgnoredEntryClass>(), std::optional(IgnoredEntryClass::rebuildable),
                             std::optional(IgnoredEntryClass::unknown)})
        EXPECT_EQ(RecoveryVaultEntry::reasonFor(other), "Local-only file selected during review.");

    EXPECT_EQ(RecoveryVaultEntry::expiry(ended, 0), std::nullopt);
    EXPECT_EQ(RecoveryVaultEntry::expiry(ended, -5), std::nullopt);
    EXPECT_EQ(RecoveryVaultEntry::expiry(ended, 1), ended.toLocalTime().addDays(1).toUTC());
    EXPECT_EQ(RecoveryVaultEntry::expiry(ended, 90), ended.toLocalTime().addDays(90).toUTC());
    EXPECT_EQ(RecoveryVaultEntry::expiry(ended, std::numeric_limits<qint64>::max()), std::nullopt);
    EXPECT_EQ(RecoveryVaultEntry::expiry(ended, 5'000'000), std::nullopt);
}

} // namespace
