// Cleanup run: takes the plan's recovery branch name, or the first "-N" after it that is free.
#include "Services/Cleanup/Run/RecoveryBranchChoice.h"

#include "Shared/Foundation/PathBytes.h"

#include <QSet>

using namespace std::chrono_literals;

namespace {

const QString headsPrefix = QStringLiteral("refs/heads/");

// The branch names beginning with `planned`, from lines that end in a full ref name.
void collect(QSet<QString>& names, const QByteArray& listing, const QString& planned)
{
    for (const QByteArray& line : listing.split('\n')) {
        const qsizetype tab = line.lastIndexOf('\t');
        const QString ref = PathBytes::decode(line.mid(tab + 1).trimmed());
        if (ref.startsWith(headsPrefix + planned))
            names.insert(ref.mid(headsPrefix.size()));
    }
}

bool isTaken(const QSet<QString>& names, const QString& candidate)
{
    const QString beneath = candidate + QLatin1Char('/');
    for (const QString& name : names) {
        if (name == candidate || name.startsWith(beneath))
            return true;
    }
    return false;
}

} // namespace

QString RecoveryBranchChoice::chosen(const GitCommandRunner& git, const QString& worktree, const QString& planned,
                                     const std::optional<QString>& currentBranch, const QList<QByteArray>& remoteListings)
{
    QSet<QString> taken;
    // Every branch in the planned name's folder ("refs/heads/tallowmere/recovery/repo"), which git
    // matches as a prefix up to a slash: the planned name, its suffixed forms and what lies beneath them.
    const qsizetype slash = planned.lastIndexOf(QLatin1Char('/'));
    const QString folder = headsPrefix + (slash > 0 ? planned.left(slash) : QString());
    const auto local = git.run({QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname)"), QStringLiteral("--"), folder},
                               worktree, 20s);
    if (local && local->exitCode == 0)
        collect(taken, local->standardOutput, planned);
    for (const QByteArray& listing : remoteListings)
        collect(taken, listing, planned);

    QString candidate = planned;
    for (int suffix = 2; candidate != currentBranch && isTaken(taken, candidate); ++suffix)
        candidate = planned + QLatin1Char('-') + QString::number(suffix);
    return candidate;
}
