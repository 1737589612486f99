// Git inspection: git's ignored paths and sensitive untracked files as classified, sized entries.
#pragma once

#include "Models/IgnoredEntry.h"
#include "Services/FileSystem/DirectoryScanning.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <stop_token>
#include <utility>

// Turns the ignored paths of a worktree's status into one entry per path git reports (a wholly
// ignored folder is one entry; an ignored file inside a tracked folder is an entry of its own, by
// its path in the worktree, so a "backend/.env" is seen as sensitive): its class, whether it is a
// folder, its size on disk and its modification date, largest first.
// A wholly ignored folder of unknown kind is looked through (`IgnoredFolderWalk`): each sensitive
// file or folder beneath it is an entry of its own too ("local/.env", after "local"), and a folder
// that could not be looked through in full is marked `contentsUnchecked`.
// Rebuildable folders are never walked here (only a size the scanner already holds counts; without
// one the entry says its size is not measured yet);
// sensitive and unknown folders are measured through the scanner's cache, since their size
// decides whether a clean verdict holds; a sensitive folder keeps its file count too (its files
// go to the Recovery Vault one by one). A folder whose size walk (or cached size) saw an entry
// named ".git" beneath it holds a repository of its own (`holdsRepository`). A symbolic link is an
// entry of its own, never followed, wherever it leads, and carries its text (`linkTarget`). Never
// fails: what cannot be read counts as a plain file of 0 bytes with no date.
class IgnoredEntryGatherer {
public:
    explicit IgnoredEntryGatherer(DirectoryScanning& scanner, std::stop_token stop = {});

    // Entries handled one after another; equal sizes keep the order of first appearance.
    QList<IgnoredEntry> ignoredEntries(const QString& folder, const QStringList& ignoredPaths) const;

    // The untracked files among `untrackedPaths` (git's, one per file) that stay off every remote
    // (`IgnoredFileClassifier::keepsOffRemotes`: keys, certificates, credential and env files by
    // name, any file beneath a sensitive folder), each an entry marked `isUntracked` and classified
    // sensitive, in git's order. Only those are read from disk.
    QList<IgnoredEntry> sensitiveUntrackedEntries(const QString& folder, const QStringList& untrackedPaths) const;

    // What the links among the sensitive entries (ignored, or untracked in `sensitiveUntracked`)
    // lead to inside the worktree, followed as the system follows them (`LinkChain`): the links on
    // the way, and what the chain ends at. Where that is kept by no sensitive entry yet, it is made
    // sensitive, with `linkedFrom` naming the link, so it is kept as the link is. Ignored, in
    // `ignored`: an ignored entry there is classified so (a folder loses the entries found beneath
    // it, which it now holds), a file or folder beneath an ignored folder becomes an entry of its
    // own, and they are largest first again afterwards. Untracked (among git's `untrackedPaths`, one
    // per file): each untracked file there joins `sensitiveUntracked`, kept out of the commit. A
    // tracked place is left alone: git keeps it. The links beneath a sensitive folder (which the
    // vault keeps whole, its links as links) are followed the same way, and so, in turn, are the
    // links of what was made sensitive. What an entry now holds is listed once: an ignored entry
    // beneath a place made an entry goes.
    void addLinkedTargets(const QString& folder, QList<IgnoredEntry>& ignored, QList<IgnoredEntry>& sensitiveUntracked,
                          const QStringList& untrackedPaths) const;

private:
    // The places the links among `sensitive` lead to and pass, each with the first link that leads
    // there, a folder before what lies beneath it; links in `followed` and folders in
    // `lookedThrough` are not taken again (and are added there).
    static QList<std::pair<QString, QString>> linkedPlaces(const QString& folder, const QList<IgnoredEntry>& sensitive,
                                                           QSet<QString>& followed, QSet<QString>& lookedThrough);
    // Makes `place`, which `link` leads to, kept as the link is; whether an ignored entry was added
    // or changed.
    bool keepLinkedPlace(const QString& folder, const QString& place, const QString& link, QList<IgnoredEntry>& ignored,
                         QList<IgnoredEntry>& sensitiveUntracked, const QStringList& untrackedPaths) const;

    IgnoredEntry entryAt(const QString& folder, const QString& relativePath, IgnoredEntryClass classification) const;

    DirectoryScanning& m_scanner;
    std::stop_token m_stop;
};
