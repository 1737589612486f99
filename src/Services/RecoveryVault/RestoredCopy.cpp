// Recovery Vault: remakes a kept link at the chosen place so it leads where it led, and tells so.
#include "Services/RecoveryVault/RestoredCopy.h"

#include "Services/RecoveryVault/FileItem.h"
#include "Shared/Foundation/LinkText.h"
#include "Shared/Foundation/PathBytes.h"
#include "Shared/Foundation/StandardizedPath.h"

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

QString folderOf(const QString& path)
{
    // The folder part of the path, e.g. "/a/b/l" gives "/a/b".
    return QFileInfo(path).path();
}

// Where the relative link text `text` leads from the folder `folder`, lexically.
QString ledToFrom(const QString& folder, const QString& text)
{
    // Standardizing resolves ".." lexically, e.g. folder "/n" with text "../o" gives "/o".
    return StandardizedPath::of(folder + QLatin1Char('/') + text);
}

// Whether the vault keeps `place` of the worktree `entry` came from, from the same run: an entry
// there or beneath it.
bool keptBeside(const RecoveryVaultEntry& entry, const QString& place, const std::vector<RecoveryVaultEntry>& vault)
{
    // Another entry of the same receipt and worktree counts when it is at `place` or beneath it;
    // the added "/" keeps "a/bc" from counting as beneath "a/b".
    return std::ranges::any_of(vault, [&](const RecoveryVaultEntry& other) {
        const QString path = StandardizedPath::of(other.relativePath);
        return other.receiptID == entry.receiptID && other.id != entry.id
            && StandardizedPath::of(other.originalWorktreePath) == StandardizedPath::of(entry.originalWorktreePath)
            && (path == place || path.startsWith(place + QLatin1Char('/')));
    });
}

} // namespace

Result<RestoredCopy> RestoredCopy::link(const RecoveryVaultEntry& entry, const QString& keptText, const QString& destination,
                                        const std::vector<RecoveryVaultEntry>& vault)
{
    RestoredCopy restored;
    QString text = keptText;
    QString leadsTo = keptText;
    const QString worktree = StandardizedPath::of(entry.originalWorktreePath);
    // Only an absolute worktree is tried; a copy of unknown origin has an empty worktree and never
    // counts as leading within.
    const std::optional<QString> within =
        worktree.startsWith(QLatin1Char('/')) ? LinkText::placeWithin(worktree, entry.relativePath, keptText) : std::nullopt;
    if (within) {
        // When the kept text leaves the worktree on its way, or is absolute, it is replaced by the
        // relative text, and the old text is remembered for the sentence.
        if (!LinkText::reachesWithoutLeaving(entry.relativePath, keptText, *within)) {
            text = LinkText::relativeText(entry.relativePath, *within);
            restored.keptLinkText = keptText;
        }
        // A relative text is read from the destination's folder, so that is where the restored
        // link leads.
        leadsTo = ledToFrom(folderOf(destination), text);
        restored.leadsWithin = leadsTo;
    } else if (!keptText.startsWith(QLatin1Char('/'))) {
        leadsTo = ledToFrom(folderOf(destination), keptText);
        // Without a known worktree there is no folder to compare against, so the text is kept as
        // is and flagged.
        if (!worktree.startsWith(QLatin1Char('/'))) {
            restored.originUnknown = true;
        } else if (const QString ledTo = ledToFrom(folderOf(worktree + QLatin1Char('/') + entry.relativePath), keptText);
                   ledTo != leadsTo) {
            text = ledTo;
            leadsTo = ledTo;
            restored.keptLinkText = keptText;
        }
    }
    const QByteArray encoded = PathBytes::encode(destination);
    // symlink fails with EEXIST when anything is at the destination, so nothing there is ever
    // replaced.
    if (::symlink(PathBytes::encode(text).constData(), encoded.constData()) != 0)
        return std::unexpected(FileItem::failure(QStringLiteral("Could not create the link"), destination, errno));
    restored.linkText = text;
    struct stat status {};
    // stat follows the link; only ENOENT or ENOTDIR mark the target as missing, and any other stat
    // error reports nothing.
    if (::stat(encoded.constData(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        restored.missingTarget = leadsTo;
        // A link that led to the worktree root itself (".") is not looked up among the vault's
        // other entries.
        if (within && *within != QLatin1String(".") && keptBeside(entry, *within, vault))
            restored.keptInVault = within;
    }
    return restored;
}

QString RestoredCopy::sentence(const QString& relativePath, const QString& destination) const
{
    // With no link text the restore was a plain copy.
    if (!linkText)
        return relativePath + QStringLiteral(" was copied to ") + destination + QLatin1Char('.');
    QString text = relativePath + QStringLiteral(" was restored to ") + destination + QStringLiteral(" as a link to ") + *linkText;
    if (leadsWithin) {
        text += QStringLiteral(", which leads to ") + *leadsWithin + QStringLiteral(", as it led within its worktree");
        if (keptLinkText)
            text += QStringLiteral(" (its text there was ") + *keptLinkText + QLatin1Char(')');
    } else if (keptLinkText) {
        text += QStringLiteral(", where it led from the worktree (its text there was ") + *keptLinkText + QLatin1Char(')');
    }
    text += QLatin1Char('.');
    if (originUnknown)
        text += QStringLiteral(" Where it led before is not known, so from there it may lead somewhere else.");
    // Whether the vault keeps the target is told only together with a missing target, because link
    // sets keptInVault only in that case.
    if (missingTarget && keptInVault)
        text += QStringLiteral(" Nothing is at ") + *missingTarget + QStringLiteral(" now; the Recovery Vault keeps ") + *keptInVault
              + QStringLiteral(", which can be restored there.");
    else if (missingTarget)
        text += QStringLiteral(" Nothing is at ") + *missingTarget + QStringLiteral(" now.");
    return text;
}
