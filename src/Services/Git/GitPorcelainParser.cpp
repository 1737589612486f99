// Git: splits NUL-separated records into worktree entries, status counts and paths.
#include "Services/Git/GitPorcelainParser.h"

#include "Shared/Foundation/PathBytes.h"

#include <utility>

namespace {

// A worktree-list field: the key before the first space, the rest (spaces kept) as value.
std::pair<QString, QString> splitKeyValue(const QString& field)
{
    // The field is split at its first space only. "locked my reason" gives ("locked", "my
    // reason"), and "bare" gives ("bare", "").
    const qsizetype space = field.indexOf(QLatin1Char(' '));
    if (space < 0)
        return {field, QString()};
    return {field.left(space), field.mid(space + 1)};
}

// Splits at single spaces into at most `maxParts` parts, the last holding the rest of the field.
// Empty parts between adjacent spaces count.
QStringList splitParts(const QString& field, int maxParts)
{
    QStringList parts;
    qsizetype start = 0;
    // At most maxParts-1 spaces are split at. With 9 parts, a path "my file" stays whole as the
    // ninth. A field with fewer spaces gives fewer parts, which every caller rejects by checking
    // the size.
    while (parts.size() < maxParts - 1) {
        const qsizetype space = field.indexOf(QLatin1Char(' '), start);
        if (space < 0)
            break;
        parts.append(field.mid(start, space - start));
        start = space + 1;
    }
    parts.append(field.mid(start));
    return parts;
}

// A lock or prune line with no reason gives an absent reason rather than an empty one.
std::optional<QString> nonEmpty(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

void countChange(GitStatusSummary& summary, const QString& xy, const QString& path)
{
    // A missing status character counts as '.', unchanged. "M." adds one staged change, and "MM"
    // adds one staged and one modified.
    const QChar x = xy.size() > 0 ? xy.at(0) : QLatin1Char('.');
    const QChar y = xy.size() > 1 ? xy.at(1) : QLatin1Char('.');
    if (x != QLatin1Char('.'))
        ++summary.stagedCount;
    if (y != QLatin1Char('.'))
        ++summary.modifiedCount;
    // The path is added once, even where it counts as both staged and modified.
    summary.changedPaths.append(path);
}

} // namespace

QStringList GitPorcelainParser::splitNulTerminated(const QByteArray& data)
{
    QStringList fields;
    qsizetype start = 0;
    // Empty input gives no fields, and a final NUL leaves no empty field after it. Trailing bytes
    // without a NUL still become a field. Two NULs in a row give an empty field.
    while (start < data.size()) {
        const qsizetype nul = data.indexOf('\0', start);
        if (nul < 0) {
            fields.append(PathBytes::decode(QByteArrayView(data).sliced(start)));
            break;
        }
        fields.append(PathBytes::decode(QByteArrayView(data).sliced(start, nul - start)));
        start = nul + 1;
    }
    return fields;
}

bool GitPorcelainParser::statusWarnsOfUnreadFolders(const QString& standardError)
{
    // Commands run with LC_ALL=C, so git's message is never translated.
    return standardError.contains(QLatin1String("could not open directory '"));
}

// "refs/heads/main" gives "main" and "refs/remotes/origin/x" gives "origin/x"; any other name is
// returned unchanged.
QString GitPorcelainParser::shortBranchName(const QString& name)
{
    static const QString heads = QStringLiteral("refs/heads/");
    static const QString remotes = QStringLiteral("refs/remotes/");
    if (name.startsWith(heads))
        return name.mid(heads.size());
    if (name.startsWith(remotes))
        return name.mid(remotes.size());
    return name;
}

QList<GitWorktreeEntry> GitPorcelainParser::parseWorktreeList(const QByteArray& data)
{
    QList<GitWorktreeEntry> entries;
    std::optional<GitWorktreeEntry> current;
    // Appends the entry in progress, if there is one, and clears it so it cannot be appended
    // twice.
    const auto flush = [&] {
        if (current)
            entries.append(*current);
        current.reset();
    };

    for (const QString& field : splitNulTerminated(data)) {
        // An empty field, from two NULs in a row, ends the current entry.
        if (field.isEmpty()) {
            flush();
            continue;
        }
        const auto [key, value] = splitKeyValue(field);
        if (key == QLatin1String("worktree")) {
            // A new "worktree" field also closes the previous entry, even with no empty field
            // between them.
            flush();
            current = GitWorktreeEntry{.path = value};
            continue;
        }
        // Fields before the first "worktree" field have no entry to go to and are dropped.
        if (!current)
            continue;
        if (key == QLatin1String("HEAD")) {
            current->head = value;
        } else if (key == QLatin1String("branch")) {
            current->branch = shortBranchName(value);
        } else if (key == QLatin1String("bare")) {
            current->isBare = true;
        } else if (key == QLatin1String("detached")) {
            current->isDetached = true;
        } else if (key == QLatin1String("locked")) {
            current->isLocked = true;
            current->lockReason = nonEmpty(value);
        } else if (key == QLatin1String("prunable")) {
            current->isPrunable = true;
            current->prunableReason = nonEmpty(value);
        }
    }
    flush();

    // The first entry listed is taken as the main worktree.
    if (!entries.isEmpty())
        entries.first().isMain = true;
    return entries;
}

GitStatusSummary GitPorcelainParser::parseStatus(const QByteArray& data, StatusIndex statusIndex)
{
    GitStatusSummary summary;
    const QStringList fields = splitNulTerminated(data);
    for (qsizetype index = 0; index < fields.size(); ++index) {
        const QString& field = fields.at(index);
        if (field.isEmpty())
            continue;
        switch (field.at(0).unicode()) {
        case '1': {
            const QStringList parts = splitParts(field, 9);
            // Under StatusIndex::neverWritten, an entry whose XY is "D." is not counted.
            if (parts.size() == 9 && !(statusIndex == StatusIndex::neverWritten && parts.at(1) == QLatin1String("D.")))
                countChange(summary, parts.at(1), parts.at(8));
            break;
        }
        case '2': {
            // A rename or copy: the path before it follows as a field of its own.
            const QStringList parts = splitParts(field, 10);
            if (parts.size() == 10) {
                // The tenth part is the new path. The index then skips the following field, which
                // holds the path the rename or copy started from.
                countChange(summary, parts.at(1), parts.at(9));
                ++index;
            }
            break;
        }
        case 'u': {
            const QStringList parts = splitParts(field, 11);
            if (parts.size() == 11) {
                // Unmerged entries count as conflicts only, not as staged or modified, though
                // their path is still listed.
                ++summary.conflictedCount;
                summary.changedPaths.append(parts.at(10));
            }
            break;
        }
        case '?':
            // The path follows the two-character "? " prefix.
            summary.untrackedPaths.append(field.mid(2));
            ++summary.untrackedCount;
            break;
        case '!':
            summary.ignoredPaths.append(field.mid(2));
            break;
        default: // "#" headers and anything unknown
            break;
        }
    }
    return summary;
}

QStringList GitPorcelainParser::changedOnDiskOnly(const QByteArray& data)
{
    QStringList paths;
    const QStringList fields = splitNulTerminated(data);
    for (qsizetype index = 0; index < fields.size(); ++index) {
        const QString& field = fields.at(index);
        if (field.startsWith(QLatin1Char('2'))) {
            // The path a rename or copy started from follows as a field of its own.
            if (splitParts(field, 10).size() == 10)
                ++index;
            continue;
        }
        if (!field.startsWith(QLatin1Char('1')))
            continue;
        const QStringList parts = splitParts(field, 9);
        // Only ordinary entries qualify: XY ".M" (unchanged in the index, changed in the work
        // tree) and a submodule field beginning with 'N'.
        if (parts.size() == 9 && parts.at(1) == QLatin1String(".M") && parts.at(2).startsWith(QLatin1Char('N')))
            paths.append(parts.at(8));
    }
    return paths;
}

bool GitPorcelainParser::statusMentionsSubmodules(const QByteArray& data)
{
    static const QString gitmodules = QStringLiteral(".gitmodules");
    const QStringList fields = splitNulTerminated(data);
    for (qsizetype index = 0; index < fields.size(); ++index) {
        const QString& field = fields.at(index);
        if (field.isEmpty())
            continue;
        const char kind = char(field.at(0).unicode());
        // The part count follows the record kind; any other kind gets 0 and is skipped.
        const int partCount = kind == '1' ? 9 : kind == '2' ? 10 : kind == 'u' ? 11 : 0;
        if (partCount == 0)
            continue;
        const QStringList parts = splitParts(field, partCount);
        // A record qualifies where its submodule field begins with 'S' or its path is
        // ".gitmodules".
        if (parts.size() == partCount && (parts.at(2).startsWith(QLatin1Char('S')) || parts.last() == gitmodules))
            return true;
        // A rename or copy: the path it started from follows as a field of its own.
        if (kind == '2' && ++index < fields.size() && fields.at(index) == gitmodules)
            return true;
    }
    return false;
}

bool GitPorcelainParser::submodulesNeedReview(const QString& output)
{
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines)
        if (line.startsWith(QLatin1Char('+')) || line.startsWith(QLatin1Char('U')))
            return true;
    return false;
}
