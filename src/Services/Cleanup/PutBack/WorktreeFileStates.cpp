// Put-back: takes the states from git status and lstat, compares them and keeps them as JSON.
#include "Services/Cleanup/PutBack/WorktreeFileStates.h"

#include "Services/Git/GitPorcelainParser.h"
#include "Services/Git/Inspection/IgnoredFileClassifier.h"
#include "Services/Git/Inspection/IgnoredFolderWalk.h"
#include "Services/Git/Inspection/ReadOnlyGitQueries.h"
#include "Shared/Foundation/FilePath.h"
#include "Shared/Foundation/PathBytes.h"

#include <QJsonArray>
#include <QSet>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

constexpr Seconds statusTimeout = 30s;
// `changedText` names at most this many paths and counts the rest.
constexpr qsizetype namedFiles = 10;

} // namespace

WorktreeFileStates::FileState WorktreeFileStates::stateOf(const QString& worktreePath, const QString& path)
{
    struct stat entry {};
    // A path `lstat` cannot read gives the default state, with `exists` false, so two absent
    // entries compare equal.
    if (::lstat(PathBytes::encode(FilePath::appending(worktreePath, path)).constData(), &entry) != 0)
        return {};
    return stateFrom(entry);
}

WorktreeFileStates::FileState WorktreeFileStates::stateFrom(const struct stat& entry)
{
    // The type bits come from `S_IFMT`. A folder keeps only its type, so the size and times it
    // gains when entries come and go never count as a change.
    FileState state{.exists = true, .type = entry.st_mode & S_IFMT};
    if (!S_ISDIR(entry.st_mode)) {
        state.permissions = entry.st_mode & 07777;
        state.size = entry.st_size;
        // The nanoseconds let a rewrite that keeps the same size within the same second still
        // show, where the file system records them.
        state.modifiedSeconds = entry.st_mtim.tv_sec;
        state.modifiedNanoseconds = entry.st_mtim.tv_nsec;
    }
    return state;
}

Result<WorktreeFileStates> WorktreeFileStates::take(const GitCommandRunner& git, const QString& worktreePath)
{
    const GitCommandRunner queries = ReadOnlyGitQueries::runner(git, worktreePath);
    // `-z` keeps paths unquoted. `--untracked-files=all` lists each untracked file rather than its
    // folder. `--ignored=matching` names ignored paths, and a wholly ignored folder alone, with a
    // trailing slash.
    const auto status = queries.runChecked({QStringLiteral("status"), QStringLiteral("--porcelain=v2"), QStringLiteral("-z"),
                                            QStringLiteral("--untracked-files=all"), QStringLiteral("--ignored=matching")},
                                           worktreePath, statusTimeout);
    if (!status)
        return std::unexpected(status.error());
    const GitStatusSummary summary = GitPorcelainParser::parseStatus(status->standardOutput);

    WorktreeFileStates states;
    states.m_worktreePath = worktreePath;
    for (const QStringList* paths : {&summary.changedPaths, &summary.untrackedPaths, &summary.ignoredPaths}) {
        for (QString path : *paths) {
            // Stripping the trailing slashes makes "cache/" and "cache" one key; a path made only
            // of slashes is dropped.
            while (path.endsWith(QLatin1Char('/')))
                path.chop(1);
            // The first list to name a path wins, so a path named twice is looked up once.
            if (path.isEmpty() || states.m_states.contains(path))
                continue;
            states.m_states.insert(path, stateOf(worktreePath, path));
        }
    }
    // Git names a wholly ignored folder alone; what a hook rewrites beneath it is the user's too.
    for (const QString& folder : summary.ignoredPaths) {
        // Only folder entries, which end in a slash, are walked, and never those classed as
        // rebuildable output.
        if (!folder.endsWith(QLatin1Char('/')) || IgnoredFileClassifier::classify(folder) == IgnoredEntryClass::rebuildable)
            continue;
        const QString relativeFolder = IgnoredFileClassifier::entryPaths({folder}).value(0);
        const IgnoredFolderWalk::Findings files = IgnoredFolderWalk::everyFile(worktreePath, relativeFolder);
        for (const IgnoredFolderWalk::Found& file : files.found)
            states.m_states.insert(file.relativePath, stateOf(worktreePath, file.relativePath));
        // An incomplete walk still keeps what it found; the folder is recorded so the note can say
        // its files went uncompared.
        if (!files.complete)
            states.m_uncomparedFolders.append(relativeFolder);
    }
    return states;
}

QStringList WorktreeFileStates::changedSince(const WorktreeFileStates& before) const
{
    QSet<QString> changed;
    // First pass: paths named now that are new or whose state differs from before.
    for (auto it = m_states.cbegin(); it != m_states.cend(); ++it) {
        const auto earlier = before.m_states.constFind(it.key());
        if (earlier == before.m_states.cend() || *earlier != it.value())
            changed.insert(it.key());
    }
    // A path git status no longer names may be unchanged all the same: with HEAD left on the run's
    // commit, the work it holds is no longer a change. Its own entry tells.
    for (auto it = before.m_states.cbegin(); it != before.m_states.cend(); ++it) {
        // `m_worktreePath` must name the worktree this state was taken from, as `take` and
        // `fromJson` set it.
        if (!m_states.contains(it.key()) && stateOf(m_worktreePath, it.key()) != it.value())
            changed.insert(it.key());
    }
    // The set removes paths that both passes find; sorting gives the note a stable order.
    QStringList sorted(changed.cbegin(), changed.cend());
    sorted.sort();
    return sorted;
}

QString WorktreeFileStates::changedText(const QStringList& paths, Changed when)
{
    QString text = (when == Changed::whileTheCleanupRan
                        ? QStringLiteral("These files changed while the cleanup ran, by a hook of the repository or another program: ")
                        : QStringLiteral("These files changed after Tallowmere stopped and are kept as they are: "))
                   + paths.mid(0, namedFiles).join(QStringLiteral(", "));
    // With 13 paths, the first ten are named, followed by " and 3 more".
    if (paths.size() > namedFiles)
        text += QStringLiteral(" and ") + QString::number(paths.size() - namedFiles) + QStringLiteral(" more");
    return text + QLatin1Char('.');
}

QStringList WorktreeFileStates::uncomparedFoldersWith(const WorktreeFileStates& before) const
{
    // Folders from `before` keep their order, and folders found only now follow, each added once.
    QStringList folders = before.m_uncomparedFolders;
    for (const QString& folder : m_uncomparedFolders)
        if (!folders.contains(folder))
            folders.append(folder);
    return folders;
}

QJsonObject WorktreeFileStates::toJson() const
{
    QJsonObject files;
    for (auto it = m_states.cbegin(); it != m_states.cend(); ++it) {
        const FileState& state = it.value();
        // The array's positions (exists, type, permissions, size, seconds, nanoseconds) are the
        // ones `fromJson` reads back by index.
        files.insert(it.key(), QJsonArray{state.exists, static_cast<qint64>(state.type), static_cast<qint64>(state.permissions),
                                          state.size, state.modifiedSeconds, state.modifiedNanoseconds});
    }
    QJsonObject object{{QStringLiteral("files"), files}};
    // The key is left out when every folder was walked in full; `fromJson` reads a missing key as
    // no folders.
    if (!m_uncomparedFolders.isEmpty())
        object.insert(QStringLiteral("foldersNotCompared"), QJsonArray::fromStringList(m_uncomparedFolders));
    return object;
}

std::optional<WorktreeFileStates> WorktreeFileStates::fromJson(const QString& worktreePath, const QJsonObject& object)
{
    WorktreeFileStates states;
    states.m_worktreePath = worktreePath;
    const QJsonValue folders = object.value(QStringLiteral("foldersNotCompared"));
    // A key that is present but not an array of strings rejects the whole record.
    if (!folders.isUndefined()) {
        if (!folders.isArray())
            return std::nullopt;
        for (const QJsonValue& folder : folders.toArray()) {
            if (!folder.isString())
                return std::nullopt;
            states.m_uncomparedFolders.append(folder.toString());
        }
    }
    if (!object.value(QStringLiteral("files")).isObject())
        return std::nullopt;
    const QJsonObject files = object.value(QStringLiteral("files")).toObject();
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        const QJsonArray fields = it.value().toArray();
        // `toArray` of a non-array gives an empty array, so this size check also rejects entries
        // that are not arrays.
        if (fields.size() != 6 || !fields[0].isBool())
            return std::nullopt;
        for (qsizetype field = 1; field < fields.size(); ++field)
            if (!fields[field].isDouble())
                return std::nullopt;
        states.m_states.insert(it.key(), FileState{.exists = fields[0].toBool(),
                                                   .type = static_cast<unsigned>(fields[1].toInteger()),
                                                   .permissions = static_cast<unsigned>(fields[2].toInteger()),
                                                   .size = fields[3].toInteger(),
                                                   .modifiedSeconds = fields[4].toInteger(),
                                                   .modifiedNanoseconds = fields[5].toInteger()});
    }
    // The worktree path comes from the caller, not from the JSON, so `changedSince` looks up
    // dropped paths under that path.
    return states;
}
