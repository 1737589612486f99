/*
 * Reads the kernel's mount table from /proc/self/mountinfo and turns it into mount point paths.
 * `read` loads the whole file and hands it to `mountPoints`, which splits it into lines, takes
 * each line's fifth space-separated field, undoes the kernel's octal escapes and decodes the bytes
 * with `PathBytes::decode`. `within` builds on `read`, keeping only the points at or beneath a
 * folder's resolved path, made relative to it, sorted and without repeats.
 */
#include "Services/FileSystem/MountTable.h"

#include "Shared/Foundation/PathBytes.h"
#include "Shared/Foundation/RealPath.h"
#include "Shared/Foundation/StandardizedPath.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool isOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

// The kernel writes a space, tab, line feed or backslash in a name as a backslash and three octal
// digits.
QByteArray unescaped(QByteArrayView field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype index = 0; index < field.size(); ++index) {
        // The bound check makes sure three digits follow; a backslash without three octal digits
        // after it is copied unchanged.
        if (field[index] == '\\' && index + 3 < field.size() && isOctalDigit(field[index + 1])
            && isOctalDigit(field[index + 2]) && isOctalDigit(field[index + 3])) {
            // For example, "\040" gives (0 << 6) | (4 << 3) | 0 = 32, a space.
            bytes.append(char(((field[index + 1] - '0') << 6) | ((field[index + 2] - '0') << 3) | (field[index + 3] - '0')));
            index += 3;
            continue;
        }
        bytes.append(field[index]);
    }
    return bytes;
}

// The fifth field of a line: ID, parent ID, major:minor, root, mount point, ...
std::optional<QByteArrayView> mountPointField(QByteArrayView line)
{
    qsizetype start = 0;
    // Fields are split on runs of spaces; a line with fewer than five fields, such as an empty
    // last line, yields nullopt and is skipped by the caller.
    for (int field = 0; field < 5; ++field) {
        while (start < line.size() && line[start] == ' ')
            ++start;
        if (start >= line.size())
            return std::nullopt;
        qsizetype end = start;
        while (end < line.size() && line[end] != ' ')
            ++end;
        if (field == 4)
            return line.sliced(start, end - start);
        start = end;
    }
    return std::nullopt;
}

std::optional<QByteArray> readWhole(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray contents;
    char buffer[16384];
    for (;;) {
        // Reads chunk by chunk until read returns 0; EINTR retries, and any other error discards
        // what was read.
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        contents.append(buffer, got);
    }
    ::close(fd);
    return contents;
}

// The folder's path with every link resolved, as the table names it; as given when that fails.
QString realPath(const QString& folder)
{
    return RealPath::of(folder).value_or(StandardizedPath::of(folder));
}

} // namespace

QStringList MountTable::mountPoints(QByteArrayView mountinfo)
{
    QStringList points;
    qsizetype start = 0;
    while (start < mountinfo.size()) {
        qsizetype end = start;
        while (end < mountinfo.size() && mountinfo[end] != '\n')
            ++end;
        if (const auto field = mountPointField(mountinfo.sliced(start, end - start)))
            points.append(PathBytes::decode(unescaped(*field)));
        // Skips the line feed; after the last line, with or without a trailing line feed, start
        // passes the end and the loop stops.
        start = end + 1;
    }
    return points;
}

std::optional<QStringList> MountTable::read()
{
    const auto contents = readWhole("/proc/self/mountinfo");
    if (!contents)
        return std::nullopt;
    return mountPoints(*contents);
}

std::optional<QStringList> MountTable::within(const QString& folder)
{
    const auto table = read();
    if (!table)
        return std::nullopt;
    const QString top = realPath(folder);
    QStringList inside;
    for (const QString& point : *table) {
        const QString standardized = StandardizedPath::of(point);
        if (!StandardizedPath::isSameOrDescendant(standardized, top))
            continue;
        if (standardized == top)
            inside.append(QStringLiteral("."));
        else
            inside.append(standardized.mid(top == QLatin1String("/") ? 1 : top.size() + 1));
    }
    // Sorting first lets unique drop every repeat, so a point listed on several lines appears
    // once.
    std::ranges::sort(inside);
    inside.erase(std::unique(inside.begin(), inside.end()), inside.end());
    return inside;
}
