// Git inspection: classifies, sizes and dates each path, looking inside unknown ignored folders.
#include "Services/Git/Inspection/IgnoredEntryGatherer.h"

#include "Services/FileSystem/DirectorySizeScanner.h"
#include "Services/Git/Inspection/IgnoredFileClassifier.h"
#include "Services/Git/Inspection/IgnoredFolderWalk.h"
#include "Services/Git/Inspection/LinkChain.h"
#include "Shared/Foundation/FileModificationDate.h"
#include "Shared/Foundation/FilePath.h"
#include "Shared/Foundation/LinkText.h"
#include "Shared/Foundation/PathBytes.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <climits>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The text of the link at `path`, as it holds it; absent when it cannot be read.
std::optional<QString> linkText(const QString& path)
{
    const auto text = LinkText::of(PathBytes::encode(path));
    return text ? std::optional<QString>(PathBytes::decode(*text)) : std::nullopt;
}

bool isBeneath(const QString& path, const IgnoredEntry& folder)
{
    return folder.isDirectory && path.startsWith(folder.relativePath + QLatin1Char('/'));
}

// Whether the vault keeps `path` already: it is a sensitive entry or lies beneath a sensitive folder.
bool keptAlready(const QString& path, const QList<IgnoredEntry>& ignored, const QList<IgnoredEntry>& sensitiveUntracked)
{
    const auto keeps = [&path](const IgnoredEntry& entry) {
        return entry.classification == IgnoredEntryClass::sensitive && (entry.relativePath == path || isBeneath(path, entry));
    };
    return std::ranges::any_of(ignored, keeps) || std::ranges::any_of(sensitiveUntracked, keeps);
}

} // namespace

IgnoredEntryGatherer::IgnoredEntryGatherer(DirectoryScanning& scanner, std::stop_token stop)
    : m_scanner(scanner), m_stop(std::move(stop))
{
}

QList<IgnoredEntry> IgnoredEntryGatherer::ignoredEntries(const QString& folder, const QStringList& ignoredPaths) const
{
    QList<IgnoredEntry> entries;
    for (const QString& relativePath : IgnoredFileClassifier::entryPaths(ignoredPaths)) {
        IgnoredEntry entry = entryAt(folder, relativePath, IgnoredFileClassifier::classify(relativePath));
        const bool lookInside = entry.isDirectory && entry.classification == IgnoredEntryClass::unknown;
        if (!lookInside) {
            entries.append(entry);
            continue;
        }
        // Git names a wholly ignored folder by its own name: the sensitive files beneath it become
        // entries of their own, so they reach the verdict and the Recovery Vault.
        const IgnoredFolderWalk::Findings findings = IgnoredFolderWalk::sensitiveFiles(folder, relativePath);
        entry.contentsUnchecked = !findings.complete;
        entries.append(entry);
        for (const IgnoredFolderWalk::Found& found : findings.found)
            entries.append(entryAt(folder, found.relativePath, IgnoredEntryClass::sensitive));
    }
    std::ranges::stable_sort(entries, std::ranges::greater{}, &IgnoredEntry::sizeBytes);
    return entries;
}

QList<IgnoredEntry> IgnoredEntryGatherer::sensitiveUntrackedEntries(const QString& folder,
                                                                   const QStringList& untrackedPaths) const
{
    QList<IgnoredEntry> entries;
    for (const QString& relativePath : untrackedPaths) {
        // A folder git names as a whole (a repository of its own) is no file to keep.
        if (relativePath.endsWith(QLatin1Char('/')) || !IgnoredFileClassifier::keepsOffRemotes(relativePath))
            continue;
        IgnoredEntry entry = entryAt(folder, relativePath, IgnoredEntryClass::sensitive);
        entry.isUntracked = true;
        entries.append(entry);
    }
    return entries;
}

void IgnoredEntryGatherer::addLinkedTargets(const QString& folder, QList<IgnoredEntry>& ignored,
                                            QList<IgnoredEntry>& sensitiveUntracked, const QStringList& untrackedPaths) const
{
    // What a place made sensitive holds may be links too (a folder of keys linking to one more):
    // followed in turn until nothing new is reached.
    QSet<QString> followed;
    QSet<QString> lookedThrough;
    bool added = false;
    for (;;) {
        const QList<std::pair<QString, QString>> places = linkedPlaces(folder, ignored + sensitiveUntracked, followed, lookedThrough);
        if (places.isEmpty())
            break;
        for (const auto& [place, link] : places)
            added |= keepLinkedPlace(folder, place, link, ignored, sensitiveUntracked, untrackedPaths);
    }
    if (added)
        std::ranges::stable_sort(ignored, std::ranges::greater{}, &IgnoredEntry::sizeBytes);
}

QList<std::pair<QString, QString>> IgnoredEntryGatherer::linkedPlaces(const QString& folder, const QList<IgnoredEntry>& sensitive,
                                                                       QSet<QString>& followed, QSet<QString>& lookedThrough)
{
    // Each place with the first link that leads there.
    QList<std::pair<QString, QString>> places;
    const auto follow = [&](const QString& link) {
        if (followed.contains(link))
            return;
        followed.insert(link);
        const LinkChain chain = LinkChain::of(folder, link);
        QStringList reached = chain.linksOnTheWay;
        if (chain.end)
            reached.append(*chain.end);
        for (const QString& place : reached) {
            if (std::ranges::find(places, place, &std::pair<QString, QString>::first) == places.cend())
                places.append({place, link});
        }
    };
    for (const IgnoredEntry& entry : sensitive) {
        if (entry.classification != IgnoredEntryClass::sensitive)
            continue;
        if (entry.linkTarget) {
            follow(entry.relativePath);
            continue;
        }
        // The vault keeps a sensitive folder whole, its links as links: each leads to what is kept
        // with it. Only such folders are looked through, never build output or dependencies.
        if (!entry.isDirectory || lookedThrough.contains(entry.relativePath))
            continue;
        lookedThrough.insert(entry.relativePath);
        for (const IgnoredFolderWalk::Found& link : IgnoredFolderWalk::links(folder, entry.relativePath).found)
            follow(link.relativePath);
    }
    // A folder before what lies beneath it, so that what it now holds is not listed twice.
    std::ranges::stable_sort(places, std::ranges::less{}, [](const auto& place) { return place.first.size(); });
    return places;
}

bool IgnoredEntryGatherer::keepLinkedPlace(const QString& folder, const QString& place, const QString& link,
                                           QList<IgnoredEntry>& ignored, QList<IgnoredEntry>& sensitiveUntracked,
                                           const QStringList& untrackedPaths) const
{
    if (keptAlready(place, ignored, sensitiveUntracked))
        return false;
    const auto listed = std::ranges::find(ignored, place, &IgnoredEntry::relativePath);
    const bool beneathIgnoredFolder = std::ranges::any_of(ignored, [&place](const IgnoredEntry& entry) { return isBeneath(place, entry); });
    if (listed == ignored.end() && !beneathIgnoredFolder) {
        // Untracked, it would be committed and pushed as the user's work: kept off the remote
        // as the link is, file by file as git lists them.
        for (const QString& path : untrackedPaths) {
            const bool there = path == place || path.startsWith(place + QLatin1Char('/'));
            if (!there || path.endsWith(QLatin1Char('/'))
                || std::ranges::find(sensitiveUntracked, path, &IgnoredEntry::relativePath) != sensitiveUntracked.cend())
                continue;
            IgnoredEntry untracked = entryAt(folder, path, IgnoredEntryClass::sensitive);
            untracked.isUntracked = true;
            untracked.linkedFrom = link;
            sensitiveUntracked.append(untracked);
        }
        return false;
    }
    IgnoredEntry entry = entryAt(folder, place, IgnoredEntryClass::sensitive);
    entry.linkedFrom = link;
    // What the entry now holds whole (sensitive files found beneath it) is not listed again: the
    // vault would keep each of them twice.
    ignored.removeIf([&entry](const IgnoredEntry& other) { return isBeneath(other.relativePath, entry); });
    if (const auto at = std::ranges::find(ignored, place, &IgnoredEntry::relativePath); at != ignored.end())
        *at = entry;
    else
        ignored.append(entry);
    return true;
}

IgnoredEntry IgnoredEntryGatherer::entryAt(const QString& folder, const QString& relativePath,
                                           IgnoredEntryClass classification) const
{
    const QString path = FilePath::appending(folder, relativePath);
    IgnoredEntry entry;
    entry.classification = classification;
    entry.name = relativePath;
    entry.relativePath = relativePath;
    // The entry itself, never what a symbolic link points to: a link named like a build
    // folder must not lead the sizing outside the worktree.
    struct stat status {};
    if (::lstat(PathBytes::encode(path).constData(), &status) == 0) {
        entry.isDirectory = S_ISDIR(status.st_mode);
        entry.modifiedAt = FileModificationDate::of(status);
        if (S_ISLNK(status.st_mode))
            entry.linkTarget = linkText(path);
    }
    if (entry.isDirectory && entry.classification == IgnoredEntryClass::sensitive) {
        // Its files go to the Recovery Vault one by one: the review counts them.
        const auto measured = m_scanner.size(path, true, m_stop);
        entry.sizeBytes = measured ? measured->totalBytes : 0;
        if (measured)
            entry.fileCount = measured->fileCount;
        entry.holdsRepository = measured && measured->holdsGitRepository;
    } else if (entry.isDirectory && entry.classification == IgnoredEntryClass::rebuildable) {
        const auto cached = m_scanner.cachedResult(path);
        entry.sizeBytes = cached ? cached->totalBytes : 0;
        entry.sizeIsMeasured = cached.has_value();
        entry.holdsRepository = cached && cached->holdsGitRepository;
    } else if (entry.isDirectory) {
        const auto measured = m_scanner.size(path, true, m_stop);
        entry.sizeBytes = measured ? measured->totalBytes : 0;
        entry.holdsRepository = measured && measured->holdsGitRepository;
    } else {
        entry.sizeBytes = DirectorySizeScanner::allocatedSize(path).value_or(0);
    }
    return entry;
}
