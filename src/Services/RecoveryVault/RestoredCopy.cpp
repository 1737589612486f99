// Recovery Vault: remakes a kept link at the chosen place so it leads where it led, and tells so.
#include "Services/RecoveryVault/RestoredCopy.h"

#include "Services/RecoveryVault/FileItem.h"
#include "Shared/Foundation/PathBytes.h"
#include "Shared/Foundation/StandardizedPath.h"

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

QString folderOf(const QString& path)
{
    return QFileInfo(path).path();
}

// Where the relative link text `text` leads from the folder `folder`, lexically.
QString ledToFrom(const QString& folder, const QString& text)
{
    return StandardizedPath::of(folder + QLatin1Char('/') + text);
}

} // namespace

Result<RestoredCopy> RestoredCopy::link(const RecoveryVaultEntry& entry, const QString& keptText, const QString& destination)
{
    RestoredCopy restored;
    QString text = keptText;
    QString leadsTo = keptText;
    if (!keptText.startsWith(QLatin1Char('/'))) {
        const QString worktree = StandardizedPath::of(entry.originalWorktreePath);
        leadsTo = ledToFrom(folderOf(destination), keptText);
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
    if (::symlink(PathBytes::encode(text).constData(), encoded.constData()) != 0)
        return std::unexpected(FileItem::failure(QStringLiteral("Could not create the link"), destination, errno));
    restored.linkText = text;
    struct stat status {};
    if (::stat(encoded.constData(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR))
        restored.missingTarget = leadsTo;
    return restored;
}

QString RestoredCopy::sentence(const QString& relativePath, const QString& destination) const
{
    if (!linkText)
        return relativePath + QStringLiteral(" was copied to ") + destination + QLatin1Char('.');
    QString text = relativePath + QStringLiteral(" was restored to ") + destination + QStringLiteral(" as a link to ") + *linkText;
    if (keptLinkText)
        text += QStringLiteral(", where it led from the worktree (its text there was ") + *keptLinkText + QLatin1Char(')');
    text += QLatin1Char('.');
    if (originUnknown)
        text += QStringLiteral(" Where it led before is not known, so from there it may lead somewhere else.");
    if (missingTarget)
        text += QStringLiteral(" Nothing is at ") + *missingTarget + QStringLiteral(" now.");
    return text;
}
