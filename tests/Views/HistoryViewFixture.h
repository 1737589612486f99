#pragma once

#include "Support/TemporaryFolder.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>

class AppModel;

// Puts the shared application model into the states the history and Recovery Vault screens are
// tested in: receipts as the model would have loaded them, and real files archived into the
// model's own Recovery Vault, so a restore and a deletion really happen. `reset()` empties both,
// which is the common fixture state.
class HistoryViewFixture final : public QObject {
    Q_OBJECT

public:
    explicit HistoryViewFixture(AppModel& model, QObject* parent = nullptr);

    // Receipts in the order given, each a map of the receipt's fields by their JSON names; `id`
    // and `date` may be left out (a fresh identifier, now). Returns the identifiers, in order.
    Q_INVOKABLE QStringList setReceipts(const QVariantList& receipts);
    // Archives files of a worktree of `repository` into the vault (as one run, with a retention
    // of `retentionDays`, none under one day) and lists the vault's entries. `files` maps each
    // relative path to its contents; a name starting ".env" is archived as a sensitive file. Returns the new entries' identifiers in order, empty on failure.
    Q_INVOKABLE QStringList archive(const QString& repository, const QVariantMap& files, int retentionDays);
    // Archives the link `relativePath` with the text `text` from a worktree two folders down in a
    // folder of the fixture's own, after writing `targetContents` where the link leads. Returns
    // {id, target}: the new entry's identifier and the absolute path the link leads to; an empty
    // map on failure.
    Q_INVOKABLE QVariantMap archiveLink(const QString& repository, const QString& relativePath, const QString& text,
                                        const QString& targetContents);
    // Where the vault keeps the entry's copy; empty for an unknown entry.
    Q_INVOKABLE QString storedPathOf(const QString& entryID) const;
    // A path in a folder of the fixture's own where nothing exists yet.
    Q_INVOKABLE QString freshPath(const QString& name) const;
    // Writes a file there (making its folder) and returns its path.
    Q_INVOKABLE QString writeFile(const QString& name, const QString& contents) const;
    // The file's contents, or null when there is no file.
    Q_INVOKABLE QVariant contentsOf(const QString& path) const;
    // Makes a folder of the fixture's own the home folder until reset(), and returns its path.
    Q_INVOKABLE QString useFixtureHome();
    Q_INVOKABLE void reset();

private:
    AppModel& m_model;
    TemporaryFolder m_folder;
    int m_worktrees = 0;
    std::optional<QByteArray> m_realHome;
};
