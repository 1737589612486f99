// Cleanup run: hashes the paths, HEAD, branch, status digest and sorted ignored names with SHA-256.
#include "Services/Cleanup/Run/WorktreeFingerprint.h"

#include "Shared/Foundation/PathBytes.h"
#include "Shared/Foundation/StandardizedPath.h"

#include <QCryptographicHash>

#include <algorithm>

QString WorktreeFingerprint::statusDigest(const QByteArray& output)
{
    return QString::fromLatin1(QCryptographicHash::hash(output, QCryptographicHash::Sha256).toHex());
}

WorktreeFingerprint WorktreeFingerprint::make(const QString& repositoryRoot, const QString& worktreePath,
                                              const std::optional<QString>& headSHA,
                                              const std::optional<QString>& branch, const QString& statusDigest,
                                              QStringList ignoredSummary)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto feed = [&hash](const QString& text) {
        hash.addData(PathBytes::encode(text));
        hash.addData(QByteArrayView("\0", 1));
    };
    feed(StandardizedPath::of(repositoryRoot));
    feed(StandardizedPath::of(worktreePath));
    feed(headSHA.value_or(QString()));
    feed(branch.value_or(QString()));
    feed(statusDigest);
    // Code-unit order: byte order for ASCII names, and the same for both fingerprints of a run.
    std::sort(ignoredSummary.begin(), ignoredSummary.end());
    for (const auto& name : ignoredSummary)
        feed(name);
    return {QString::fromLatin1(hash.result().toHex())};
}
