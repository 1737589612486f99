// Git index: walks versions 2 to 4, checking every length, offset and extension as it goes.
#include "Services/Git/Index/GitIndexReader.h"

#include <QCryptographicHash>
#include <QSet>

#include <algorithm>
#include <cstdint>
#include <functional>

namespace {

constexpr qsizetype HeaderBytes = 12;
constexpr qsizetype HashBytes = 20;
// Time stamps, device, inode, mode, owner, group and size (4 bytes each), then the object name.
constexpr qsizetype ModeOffset = 24;
constexpr qsizetype FlagsOffset = 40 + HashBytes;
constexpr qsizetype ExtensionHeaderBytes = 8;

constexpr qsizetype ChangedOffset = 0;
constexpr qsizetype ModifiedOffset = 8;
constexpr qsizetype SizeOffset = 36;
constexpr qsizetype ObjectNameOffset = 40;
constexpr std::uint16_t AssumeUnchangedFlag = 0x8000;
constexpr std::uint16_t ExtendedFlag = 0x4000;
constexpr std::uint16_t SkipWorktreeFlag = 0x4000;
constexpr std::uint16_t NameLengthMask = 0x0fff;
constexpr std::uint16_t StageMask = 0x3000;
// Skip-worktree and intent-to-add: the only second-word flags git defines.
constexpr std::uint16_t IntentToAddFlag = 0x2000;
constexpr std::uint16_t KnownExtendedFlags = SkipWorktreeFlag | IntentToAddFlag;

constexpr std::uint32_t FileTypeMask = 0170000;
constexpr std::uint32_t RegularFile = 0100000;
constexpr std::uint32_t SymbolicLink = 0120000;
constexpr std::uint32_t Gitlink = 0160000;

class Cursor {
public:
    explicit Cursor(QByteArrayView bytes) : m_bytes(bytes) {}

    bool has(qsizetype offset, qsizetype count) const
    {
        return offset >= 0 && count >= 0 && offset <= m_bytes.size() && count <= m_bytes.size() - offset;
    }
    std::uint16_t be16(qsizetype offset) const { return std::uint16_t(byte(offset) << 8 | byte(offset + 1)); }
    std::uint32_t be32(qsizetype offset) const
    {
        return std::uint32_t(byte(offset)) << 24 | std::uint32_t(byte(offset + 1)) << 16
            | std::uint32_t(byte(offset + 2)) << 8 | std::uint32_t(byte(offset + 3));
    }
    unsigned char byte(qsizetype offset) const { return static_cast<unsigned char>(m_bytes[offset]); }
    // The offset of the first NUL at or after `offset` and before `end`, or -1.
    qsizetype nulBetween(qsizetype offset, qsizetype end) const
    {
        const auto* begin = m_bytes.data() + offset;
        const auto* found = std::find(begin, m_bytes.data() + end, '\0');
        return found == m_bytes.data() + end ? -1 : offset + (found - m_bytes.data() - offset);
    }
    QByteArrayView view(qsizetype offset, qsizetype count) const { return m_bytes.sliced(offset, count); }

private:
    QByteArrayView m_bytes;
};

// Git's variable-length number of a version 4 entry: seven bits a byte, most significant
// first, each continuation adding one. Absent when it runs past `end` or overflows.
std::optional<std::uint64_t> decodeVarint(const Cursor& cursor, qsizetype& offset, qsizetype end)
{
    if (offset >= end)
        return std::nullopt;
    unsigned char c = cursor.byte(offset++);
    std::uint64_t value = c & 0x7f;
    while (c & 0x80) {
        value += 1;
        if (value == 0 || value > (std::uint64_t(-1) >> 7))
            return std::nullopt;
        if (offset >= end)
            return std::nullopt;
        c = cursor.byte(offset++);
        value = (value << 7) + (c & 0x7f);
    }
    return value;
}

bool isAllZero(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

// What one entry's fixed part holds besides its path.
struct EntryFields {
    qsizetype offset = 0;
    std::uint32_t mode = 0;
    std::uint16_t flags = 0;
    std::uint16_t extendedFlags = 0;
};

// Walks a whole index, handing each entry to `visit`; false when anything does not parse.
bool parse(QByteArrayView contents, bool verifyChecksum,
           const std::function<void(const Cursor&, const EntryFields&, const QByteArray&)>& visit, qsizetype* entryCount)
{
    const Cursor cursor(contents);
    if (contents.size() < HeaderBytes + HashBytes || contents.first(4) != QByteArrayView("DIRC"))
        return false;
    const std::uint32_t version = cursor.be32(4);
    if (version < 2 || version > 4)
        return false;
    const qsizetype end = contents.size() - HashBytes;
    const QByteArrayView stored = contents.sliced(end);
    if (verifyChecksum && !isAllZero(stored)
        && QCryptographicHash::hash(contents.first(end), QCryptographicHash::Sha1) != stored.toByteArray())
        return false;

    const std::uint32_t count = cursor.be32(8);
    // Each entry takes at least the fixed part and one NUL: a larger count cannot fit.
    if (count > std::uint64_t(end) / (FlagsOffset + 3))
        return false;
    *entryCount = qsizetype(count);
    QByteArray previous;
    qsizetype offset = HeaderBytes;
    for (std::uint32_t index = 0; index < count; ++index) {
        if (!cursor.has(offset, FlagsOffset + 2) || offset + FlagsOffset + 2 > end)
            return false;
        const std::uint32_t type = cursor.be32(offset + ModeOffset) & FileTypeMask;
        if (type != RegularFile && type != SymbolicLink && type != Gitlink)
            return false;
        EntryFields fields;
        fields.offset = offset;
        fields.mode = cursor.be32(offset + ModeOffset);
        const std::uint16_t flags = fields.flags = cursor.be16(offset + FlagsOffset);
        qsizetype nameOffset = offset + FlagsOffset + 2;
        if (flags & ExtendedFlag) {
            if (version < 3 || nameOffset + 2 > end)
                return false;
            fields.extendedFlags = cursor.be16(nameOffset);
            if (fields.extendedFlags & ~KnownExtendedFlags)
                return false;
            nameOffset += 2;
        }
        const qsizetype declaredLength = flags & NameLengthMask;

        QByteArray path;
        if (version == 4) {
            // The previous path, less its last `strip` bytes, then this entry's NUL-ended suffix.
            qsizetype suffixOffset = nameOffset;
            const auto strip = decodeVarint(cursor, suffixOffset, end);
            if (!strip || *strip > std::uint64_t(previous.size()))
                return false;
            const qsizetype nul = cursor.nulBetween(suffixOffset, end);
            if (nul < 0)
                return false;
            path = previous.first(previous.size() - qsizetype(*strip));
            path.append(cursor.view(suffixOffset, nul - suffixOffset));
            offset = nul + 1;
        } else {
            const qsizetype nul = cursor.nulBetween(nameOffset, end);
            if (nul < 0)
                return false;
            path = cursor.view(nameOffset, nul - nameOffset).toByteArray();
            // Padded with one to eight NULs to a multiple of eight bytes from the entry's start.
            const qsizetype entryBytes = ((nameOffset - offset) + path.size() + 8) & ~qsizetype(7);
            if (offset + entryBytes > end || !isAllZero(cursor.view(nul, offset + entryBytes - nul)))
                return false;
            offset += entryBytes;
        }
        // The length field holds the path's length, or its largest value for longer paths.
        if (path.isEmpty() || (declaredLength != NameLengthMask && declaredLength != path.size())
            || (declaredLength == NameLengthMask && path.size() < NameLengthMask))
            return false;
        visit(cursor, fields, path);
        previous = std::move(path);
    }

    // Extensions: a four-byte signature and a length. Git ignores those it does not know when
    // their signature begins with a capital letter and refuses the others, among them the
    // split index ("link") and the sparse index ("sdir"), whose entries are not all here.
    while (offset < end) {
        if (offset + ExtensionHeaderBytes > end)
            return false;
        const unsigned char first = cursor.byte(offset);
        if (first < 'A' || first > 'Z')
            return false;
        const std::uint32_t size = cursor.be32(offset + 4);
        if (size > std::uint64_t(end - offset - ExtensionHeaderBytes))
            return false;
        offset += ExtensionHeaderBytes + qsizetype(size);
    }
    return true;
}

// What the index records of the entry `fields` describe.
GitIndexReader::Entry recordedEntry(const Cursor& cursor, const EntryFields& fields, const QByteArray& path)
{
    GitIndexReader::Entry entry;
    entry.path = path;
    entry.mode = fields.mode;
    entry.objectName = cursor.view(fields.offset + ObjectNameOffset, HashBytes).toByteArray().toHex();
    entry.recordedSize = cursor.be32(fields.offset + SizeOffset);
    entry.modifiedSeconds = cursor.be32(fields.offset + ModifiedOffset);
    entry.modifiedNanoseconds = cursor.be32(fields.offset + ModifiedOffset + 4);
    entry.changedSeconds = cursor.be32(fields.offset + ChangedOffset);
    entry.changedNanoseconds = cursor.be32(fields.offset + ChangedOffset + 4);
    entry.assumeUnchanged = fields.flags & AssumeUnchangedFlag;
    entry.skipWorktree = fields.extendedFlags & SkipWorktreeFlag;
    return entry;
}

} // namespace

std::optional<QList<QByteArray>> GitIndexReader::entryPaths(QByteArrayView contents)
{
    QList<QByteArray> paths;
    qsizetype count = 0;
    const auto collect = [&paths, &count](const Cursor&, const EntryFields&, const QByteArray& path) {
        if (paths.isEmpty())
            paths.reserve(count);
        paths.append(path);
    };
    if (!parse(contents, true, collect, &count))
        return std::nullopt;
    return paths;
}

std::optional<QList<GitIndexReader::Entry>> GitIndexReader::flaggedEntriesAndGitlinks(QByteArrayView contents)
{
    QList<Entry> entries;
    const auto collect = [&entries](const Cursor& cursor, const EntryFields& fields, const QByteArray& path) {
        const bool assumeUnchanged = fields.flags & AssumeUnchangedFlag;
        const bool skipWorktree = fields.extendedFlags & SkipWorktreeFlag;
        if (!assumeUnchanged && !skipWorktree && (fields.mode & FileTypeMask) != Gitlink)
            return;
        entries.append(recordedEntry(cursor, fields, path));
    };
    qsizetype count = 0;
    if (!parse(contents, false, collect, &count))
        return std::nullopt;
    return entries;
}

std::optional<QList<GitIndexReader::Entry>> GitIndexReader::mergedEntriesAt(QByteArrayView contents,
                                                                             const QSet<QByteArray>& paths)
{
    QList<Entry> entries;
    const auto collect = [&entries, &paths](const Cursor& cursor, const EntryFields& fields, const QByteArray& path) {
        if ((fields.flags & StageMask) == 0 && paths.contains(path))
            entries.append(recordedEntry(cursor, fields, path));
    };
    qsizetype count = 0;
    if (!parse(contents, false, collect, &count))
        return std::nullopt;
    return entries;
}


std::optional<QList<QByteArray>> GitIndexReader::objectNames(QByteArrayView contents)
{
    QList<QByteArray> names;
    QSet<QByteArray> seen;
    const auto collect = [&names, &seen](const Cursor& cursor, const EntryFields& fields, const QByteArray&) {
        if ((fields.mode & FileTypeMask) == Gitlink || (fields.extendedFlags & IntentToAddFlag))
            return;
        QByteArray name = cursor.view(fields.offset + ObjectNameOffset, HashBytes).toByteArray().toHex();
        if (!seen.contains(name)) {
            seen.insert(name);
            names.append(std::move(name));
        }
    };
    qsizetype count = 0;
    if (!parse(contents, false, collect, &count))
        return std::nullopt;
    return names;
}
