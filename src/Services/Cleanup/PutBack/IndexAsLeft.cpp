// The digest of the index entries a run left, and the check that the index still holds them.
#include "Services/Cleanup/PutBack/IndexAsLeft.h"

#include <QCryptographicHash>
#include <QFile>

using namespace std::chrono_literals;

namespace {

constexpr Seconds queryTimeout = 20s;

std::optional<QString> listedDigest(const GitCommandRunner& git, const QString& worktree)
{
    const auto listed = git.run({QStringLiteral("ls-files"), QStringLiteral("--stage"), QStringLiteral("-z")}, worktree, queryTimeout);
    if (!listed || listed->exitCode != 0)
        return std::nullopt;
    return QString::fromLatin1(QCryptographicHash::hash(listed->standardOutput, QCryptographicHash::Sha256).toHex());
}

} // namespace

QString IndexAsLeft::digest(const GitCommandRunner& git, const QString& worktree)
{
    return listedDigest(git, worktree).value_or(QString());
}

std::optional<bool> IndexAsLeft::holds(const GitCommandRunner& git, const QString& worktree, const std::optional<QString>& digest,
                                       const IndexSnapshot& snapshot)
{
    QFile index(snapshot.path());
    const bool present = index.exists();
    if (!snapshot.bytes() ? !present : present && index.open(QIODevice::ReadOnly) && index.readAll() == *snapshot.bytes())
        return true;
    if (!digest)
        return false;
    // Noted empty: git could not list the entries the run left, and nothing tells what they were.
    if (digest->isEmpty())
        return std::nullopt;
    const auto now = listedDigest(git, worktree);
    if (!now)
        return std::nullopt;
    return *now == *digest;
}
