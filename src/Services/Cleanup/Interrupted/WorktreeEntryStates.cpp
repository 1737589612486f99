// Interrupted runs: takes the entries' states by one walk, keeps them compressed, compares them.
#include "Services/Cleanup/Interrupted/WorktreeEntryStates.h"

#include "Services/Cleanup/RemovalChecks/WorktreeEntries.h"
#include "Services/Cleanup/RemovalChecks/WorktreeSurvey.h"
#include "Shared/Foundation/PathBytes.h"

#include <QCryptographicHash>

#include <algorithm>
#include <functional>

namespace {

// decoded returns absent for any bytes that do not begin with this line, including the empty array
// qUncompress gives for input it cannot uncompress.
const QByteArray header = QByteArrayLiteral("worktree entries 1\n");

// The mark of a type in the digest: 'd' a folder, 'l' a link, 'f' a file, 'o' anything else.
char typeMark(unsigned type)
{
    // The S_IS macros test only the file-type bits, so permission bits kept in the same value do
    // not change the mark.
    return S_ISDIR(type) ? 'd' : S_ISLNK(type) ? 'l' : S_ISREG(type) ? 'f' : 'o';
}

} // namespace

std::optional<WorktreeEntryStates> WorktreeEntryStates::take(const QString& worktreePath)
{
    WorktreeEntryStates entries;
    // The callback runs once per entry; m_order keeps the walk's order, which the hash does not,
    // and entries collected before a failed open are dropped with `entries`.
    const bool opened = WorktreeEntries::walk(worktreePath, [&entries](const QByteArray& relative, const struct stat& status) {
        entries.m_order.append(relative);
        entries.m_states.insert(relative, WorktreeFileStates::stateFrom(status));
    });
    if (!opened)
        return std::nullopt;
    return entries;
}

QByteArray WorktreeEntryStates::encoded() const
{
    QByteArray bytes = header;
    for (const QByteArray& relative : m_order) {
        const FileState& state = m_states[relative];
        // One line per entry: mark, name, zero byte, then type, permissions, size, seconds and
        // nanoseconds separated by spaces; a file "a/b" with type 33188, permissions 420, size 12
        // and time 100 s 5 ns gives "fa/b", a zero byte, then "33188 420 12 100 5" and a line
        // feed.
        bytes += typeMark(state.type) + relative + '\0' + QByteArray::number(state.type) + ' '
                 + QByteArray::number(state.permissions) + ' ' + QByteArray::number(state.size) + ' '
                 + QByteArray::number(state.modifiedSeconds) + ' ' + QByteArray::number(state.modifiedNanoseconds) + '\n';
    }
    return qCompress(bytes);
}

std::optional<WorktreeEntryStates> WorktreeEntryStates::decoded(const QByteArray& compressed)
{
    const QByteArray bytes = qUncompress(compressed);
    if (!bytes.startsWith(header))
        return std::nullopt;
    WorktreeEntryStates entries;
    qsizetype at = header.size();
    while (at < bytes.size()) {
        // A name holds no zero byte, and the numbers after it no line feed.
        const qsizetype nameEnd = bytes.indexOf('\0', at);
        const qsizetype lineEnd = nameEnd < 0 ? -1 : bytes.indexOf('\n', nameEnd);
        // A line needs its mark and at least one byte of name before the zero byte, so a mark
        // followed directly by the zero byte is refused.
        if (lineEnd < 0 || nameEnd - at < 2)
            return std::nullopt;
        const QList<QByteArray> numbers = bytes.mid(nameEnd + 1, lineEnd - nameEnd - 1).split(' ');
        if (numbers.size() != 5)
            return std::nullopt;
        bool read[5] = {};
        // Every entry kept was present when taken, so each decoded state exists.
        const FileState state{.exists = true,
                              .type = numbers[0].toUInt(&read[0]),
                              .permissions = numbers[1].toUInt(&read[1]),
                              .size = numbers[2].toLongLong(&read[2]),
                              .modifiedSeconds = numbers[3].toLongLong(&read[3]),
                              .modifiedNanoseconds = numbers[4].toLongLong(&read[4])};
        // The stored mark must agree with the type read back; a line whose first byte was altered
        // is refused.
        if (!std::ranges::all_of(read, std::identity()) || bytes[at] != typeMark(state.type))
            return std::nullopt;
        const QByteArray relative = bytes.mid(at + 1, nameEnd - at - 1);
        entries.m_order.append(relative);
        entries.m_states.insert(relative, state);
        at = lineEnd + 1;
    }
    return entries;
}

QString WorktreeEntryStates::digest() const
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QByteArray& relative : m_order) {
        // Only mark and name go into the hash, never the state, so two takes with the same names
        // and types in the same order give the same digest even when a file's content changed; the
        // zero byte after each name keeps "ab" then "c" apart from "a" then "bc".
        const char mark = typeMark(m_states[relative].type);
        hash.addData(QByteArrayView(&mark, 1));
        hash.addData(relative);
        hash.addData(QByteArrayView("\0", 1));
    }
    return QString::fromLatin1(hash.result().toHex());
}

bool WorktreeEntryStates::noneGoneFrom(const WorktreeEntryStates& now) const
{
    // Only entries kept here are looked up: an entry that exists only in `now` never makes this
    // false.
    for (auto it = m_states.cbegin(); it != m_states.cend(); ++it) {
        const auto there = now.m_states.constFind(it.key());
        if (there == now.m_states.cend() || there->type != it->type)
            return false;
    }
    return true;
}

QStringList WorktreeEntryStates::goneFrom(const WorktreeEntryStates& now) const
{
    QStringList gone;
    QByteArray goneFolder;
    for (const QByteArray& relative : m_order) {
        // An entry is skipped while it starts with the last gone folder's name plus "/"; a gone
        // file clears `goneFolder`, while an entry still present leaves it as it was.
        if (!goneFolder.isEmpty() && relative.startsWith(goneFolder))
            continue;
        const FileState& state = m_states[relative];
        const auto there = now.m_states.constFind(relative);
        if (there != now.m_states.cend() && there->type == state.type)
            continue;
        const bool folder = S_ISDIR(state.type);
        // The trailing "/" keeps a gone "src" from also hiding "src2" or "srcx".
        goneFolder = folder ? relative + '/' : QByteArray();
        gone.append(WorktreeSurvey::shortened(PathBytes::decode(relative)) + (folder ? QStringLiteral("/") : QString()));
    }
    return gone;
}

bool WorktreeEntryStates::changedSince(const QString& worktreePath, const QString& relativePath) const
{
    // One missing here compares as not existing, as one missing now does.
    return WorktreeFileStates::stateOf(worktreePath, relativePath) != m_states.value(PathBytes::encode(relativePath));
}
