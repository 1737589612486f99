// Interrupted runs: takes the entries' states by one walk, keeps them compressed, compares them.
#include "Services/Cleanup/Interrupted/WorktreeEntryStates.h"

#include "Services/Cleanup/RemovalChecks/WorktreeEntries.h"
#include "Shared/Foundation/PathBytes.h"

#include <QCryptographicHash>

#include <sys/stat.h>

namespace {

const QByteArray header = QByteArrayLiteral("worktree entries 1\n");

char typeMark(const struct stat& status)
{
    return S_ISDIR(status.st_mode) ? 'd' : S_ISLNK(status.st_mode) ? 'l' : S_ISREG(status.st_mode) ? 'f' : 'o';
}

} // namespace

WorktreeEntryStates::State WorktreeEntryStates::stateFrom(const struct stat& status)
{
    State state{.type = typeMark(status)};
    // A folder's time changes with what is added beneath it, which is named on its own.
    if (state.type != 'd') {
        state.permissions = status.st_mode & 07777;
        state.size = status.st_size;
        state.modifiedSeconds = status.st_mtim.tv_sec;
        state.modifiedNanoseconds = status.st_mtim.tv_nsec;
    }
    return state;
}

std::optional<WorktreeEntryStates> WorktreeEntryStates::take(const QString& worktreePath)
{
    WorktreeEntryStates entries;
    const bool opened = WorktreeEntries::walk(worktreePath, [&entries](const QByteArray& relative, const struct stat& status) {
        entries.m_order.append(relative);
        entries.m_states.insert(relative, stateFrom(status));
    });
    if (!opened)
        return std::nullopt;
    return entries;
}

QByteArray WorktreeEntryStates::encoded() const
{
    QByteArray bytes = header;
    for (const QByteArray& relative : m_order) {
        const State& state = m_states.value(relative);
        bytes += state.type + relative + '\0'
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
        if (lineEnd < 0 || nameEnd - at < 2)
            return std::nullopt;
        const QList<QByteArray> numbers = bytes.mid(nameEnd + 1, lineEnd - nameEnd - 1).split(' ');
        if (numbers.size() != 4)
            return std::nullopt;
        bool ok[4] = {};
        const State state{.type = bytes[at],
                          .permissions = numbers[0].toUInt(&ok[0]),
                          .size = numbers[1].toLongLong(&ok[1]),
                          .modifiedSeconds = numbers[2].toLongLong(&ok[2]),
                          .modifiedNanoseconds = numbers[3].toLongLong(&ok[3])};
        if (!(ok[0] && ok[1] && ok[2] && ok[3]) || !QByteArrayLiteral("dlfo").contains(state.type))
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
        const char type = m_states.value(relative).type;
        hash.addData(QByteArrayView(&type, 1));
        hash.addData(relative);
        hash.addData(QByteArrayView("\0", 1));
    }
    return QString::fromLatin1(hash.result().toHex());
}

bool WorktreeEntryStates::noneGoneFrom(const WorktreeEntryStates& now) const
{
    for (auto it = m_states.cbegin(); it != m_states.cend(); ++it) {
        const auto there = now.m_states.constFind(it.key());
        if (there == now.m_states.cend() || there->type != it->type)
            return false;
    }
    return true;
}

bool WorktreeEntryStates::changedSince(const QString& worktreePath, const QString& relativePath) const
{
    const QByteArray relative = PathBytes::encode(relativePath);
    const auto noted = m_states.constFind(relative);
    struct stat status {};
    const std::optional<State> now = ::lstat((PathBytes::encode(worktreePath) + '/' + relative).constData(), &status) == 0
                                         ? std::optional(stateFrom(status))
                                         : std::nullopt;
    if (noted == m_states.cend())
        return now.has_value();
    return now != *noted;
}
