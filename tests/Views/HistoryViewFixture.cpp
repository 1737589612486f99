/*
 * Builds the states of the history and Recovery Vault screens on the shared model. Receipts get
 * default fields, are parsed by cleanupReceiptFromJson and are handed to the cleanup area. Files
 * and links are written into the fixture's temporary folder and archived through the model's own
 * vault. After each archive the cleanup area is given the vault's whole entry list. Identifiers go
 * back to QML as upper-case UUIDs without braces. reset() puts HOME back if useFixtureHome()
 * replaced it, removes every vault entry and empties both lists.
 */
#include "HistoryViewFixture.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/Areas/CleanupModel.h"
#include "ApplicationModel/ModelServices.h"
#include "Services/FileSystem/DirectorySizeScanner.h"
#include "Services/RecoveryVault/RecoveryVaultService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

HistoryViewFixture::HistoryViewFixture(AppModel& model, QObject* parent) : QObject(parent), m_model(model) {}

// Each entry gets its id and date first. It then gets any default field it lacks, so the test's
// own values always win: {outcome: "failed"} keeps "failed" and gains schemaVersion 1. If any
// entry does not parse, the call returns an empty list before the area is touched, so the area
// keeps its earlier receipts.
QStringList HistoryViewFixture::setReceipts(const QVariantList& receipts)
{
    QList<CleanupReceipt> list;
    QStringList ids;
    for (const QVariant& entry : receipts) {
        QJsonObject fields = QJsonObject::fromVariantMap(entry.toMap());
        if (!fields.contains(QStringLiteral("id")))
            fields.insert(QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        if (!fields.contains(QStringLiteral("date")))
            fields.insert(QStringLiteral("date"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
        // The fields every receipt has, for those a test does not care about.
        const QJsonObject defaults{
            {QStringLiteral("schemaVersion"), 1},
            {QStringLiteral("repositoryName"), QStringLiteral("app")},
            {QStringLiteral("repositoryRoot"), QStringLiteral("/src/app")},
            {QStringLiteral("worktreePath"), QStringLiteral("/src/app-feature")},
            {QStringLiteral("safety"), QStringLiteral("cleanMerged")},
            {QStringLiteral("sizeBeforeBytes"), 0},
            {QStringLiteral("recoveryVaultPaths"), QJsonArray()},
            {QStringLiteral("removalSucceeded"), false},
            {QStringLiteral("reclaimedBytes"), 0},
            {QStringLiteral("finalStage"), QStringLiteral("completed")},
            {QStringLiteral("outcome"), QStringLiteral("succeeded")},
        };
        for (auto it = defaults.begin(); it != defaults.end(); ++it) {
            if (!fields.contains(it.key()))
                fields.insert(it.key(), it.value());
        }
        const auto receipt = cleanupReceiptFromJson(fields);
        if (!receipt) {
            qWarning("Not a receipt: %s", qUtf8Printable(receipt.error()));
            return {};
        }
        list.append(*receipt);
        // The identifier is taken from the parsed receipt. A given id therefore comes back in the
        // same upper-case form as a generated one.
        ids.append(receipt->id.toString(QUuid::WithoutBraces).toUpper());
    }
    m_model.cleanupArea().setReceipts(list);
    return ids;
}

// Each call makes a new folder, worktree-1, worktree-2 and so on, with the counter shared with
// archiveLink(). The file path is the worktree's last component joined with the key. Only the
// key's last component decides sensitivity: "config/.env.local" is sensitive, "env" is not.
QStringList HistoryViewFixture::archive(const QString& repository, const QVariantMap& files, int retentionDays)
{
    const QString worktree = m_folder.makeFolder(QStringLiteral("worktree-%1").arg(++m_worktrees));
    QList<IgnoredEntry> entries;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QByteArray contents = it.value().toString().toUtf8();
        const QString file = m_folder.write(worktree.section(QLatin1Char('/'), -1) + QLatin1Char('/') + it.key(), contents);
        const bool sensitive = it.key().section(QLatin1Char('/'), -1).startsWith(QStringLiteral(".env"));
        // Sized as an inspection sizes it: the space it takes on disk.
        entries.append(IgnoredEntry{it.key(), it.key(), false, DirectorySizeScanner::allocatedSize(file).value_or(0), std::nullopt,
                                    sensitive ? IgnoredEntryClass::sensitive : IgnoredEntryClass::unknown});
    }
    // All files go into the vault in one call, under one fresh run identifier.
    const auto archived = m_model.services().vault->archive(entries, worktree, repository, QUuid::createUuid(), retentionDays);
    // On failure the area's vault list is left as it was.
    if (!archived) {
        qWarning("Archiving failed: %s", qUtf8Printable(archived.error().description()));
        return {};
    }
    QStringList ids;
    for (const RecoveryVaultEntry& entry : *archived)
        ids.append(entry.id.toString(QUuid::WithoutBraces).toUpper());
    // The area gets the vault's whole list, not just the new entries, so entries from earlier
    // calls stay shown.
    const std::vector<RecoveryVaultEntry> all = m_model.services().vault->entries();
    m_model.cleanupArea().setVaultEntries(QList<RecoveryVaultEntry>(all.cbegin(), all.cend()));
    return ids;
}

// The worktree is code/worktree-N, and the target is resolved from the link's own folder. For
// example, relativePath "a/key" with text "../../secret" gives the folder …/code/worktree-1/a, and
// the target cleans to …/code/secret, outside the worktree.
QVariantMap HistoryViewFixture::archiveLink(const QString& repository, const QString& relativePath, const QString& text,
                                            const QString& targetContents)
{
    const QString folder = QStringLiteral("code/worktree-%1").arg(++m_worktrees);
    const QString worktree = m_folder.makeFolder(folder);
    const QString link = worktree + QLatin1Char('/') + relativePath;
    const QString target = QDir::cleanPath(QFileInfo(link).path() + QLatin1Char('/') + text);
    // The target is written before the link is made, so the link leads to a real file when it is
    // archived.
    TemporaryFolder::writeAt(target, targetContents.toUtf8());
    // The link's folder is made separately, because writing the target may have made a different
    // folder.
    QDir().mkpath(QFileInfo(link).path());
    // QFile::link stores `text` as given, so a relative text stays relative inside the link.
    if (!QFile::link(text, link)) {
        qWarning("Could not make the link %s", qUtf8Printable(link));
        return {};
    }
    // The link is archived with size 0 and classed as sensitive, whatever its name.
    const IgnoredEntry entry{relativePath, relativePath, false, 0, std::nullopt, IgnoredEntryClass::sensitive};
    const auto archived = m_model.services().vault->archive({entry}, worktree, repository, QUuid::createUuid(), 30);
    // Exactly one entry must come back. Any other count returns the empty map without refreshing
    // the area's list.
    if (!archived || archived->size() != 1) {
        qWarning("Archiving the link failed");
        return {};
    }
    const std::vector<RecoveryVaultEntry> all = m_model.services().vault->entries();
    m_model.cleanupArea().setVaultEntries(QList<RecoveryVaultEntry>(all.cbegin(), all.cend()));
    return {{QStringLiteral("id"), archived->front().id.toString(QUuid::WithoutBraces).toUpper()}, {QStringLiteral("target"), target}};
}

// The lookup goes through the model's vaultEntries, so an entry is found only after the area was
// given it, as archive() and archiveLink() do. QUuid::fromString accepts the brace-less upper-case
// form those return.
QString HistoryViewFixture::storedPathOf(const QString& entryID) const
{
    const QUuid id = QUuid::fromString(entryID);
    for (const RecoveryVaultEntry& entry : m_model.vaultEntries()) {
        if (entry.id == id)
            return entry.storedPath;
    }
    return {};
}

// If the name is taken, the number goes before the name: with report.txt present the result is
// 2-report.txt, then 3-report.txt. Nothing is created, so two calls in a row give the same path.
QString HistoryViewFixture::freshPath(const QString& name) const
{
    const QString folder = m_folder.makeFolder(QStringLiteral("restored"));
    QString path = folder + QLatin1Char('/') + name;
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder + QStringLiteral("/%1-%2").arg(n).arg(name);
    return path;
}

// The file goes into the same restored folder freshPath() uses, so writing a name makes
// freshPath() step to a numbered one.
QString HistoryViewFixture::writeFile(const QString& name, const QString& contents) const
{
    return m_folder.write(QStringLiteral("restored/") + name, contents.toUtf8());
}

// A file that cannot be opened gives an invalid QVariant, which QML sees as null. An empty file
// gives an empty string.
QVariant HistoryViewFixture::contentsOf(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Only the first call saves HOME, so a second call before reset() does not save the fixture's home
// as the real one.
QString HistoryViewFixture::useFixtureHome()
{
    if (!m_realHome)
        m_realHome = qgetenv("HOME");
    const QString home = m_folder.makeFolder(QStringLiteral("home"));
    qputenv("HOME", QFile::encodeName(home));
    return home;
}

void HistoryViewFixture::reset()
{
    if (m_realHome) {
        qputenv("HOME", *m_realHome);
        m_realHome.reset();
    }
    // The result of remove is ignored. The area's list is emptied below even if an entry stays in
    // the vault.
    for (const RecoveryVaultEntry& entry : m_model.services().vault->entries())
        (void)m_model.services().vault->remove(entry);
    m_model.cleanupArea().setVaultEntries({});
    m_model.cleanupArea().setReceipts({});
}
