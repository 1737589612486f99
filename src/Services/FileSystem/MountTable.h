#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

// The mount points this process sees, from the kernel's table of them (/proc/self/mountinfo).
// A bind mount lies on the device of the folder it is mounted over, so only the table tells that
// a folder is one. Names keep their exact bytes (`PathBytes`).
namespace MountTable {

// The mount point of each line of a mountinfo text (its fifth field), in the table's order, with
// the kernel's octal escapes decoded ("\040" a space, "\011" a tab, "\012" a line feed, "\134" a
// backslash). A line without that field is passed over.
QStringList mountPoints(QByteArrayView mountinfo);

// The table as it stands now; absent when it cannot be read.
std::optional<QStringList> read();

// The mount points at or beneath `folder`, relative to it ("." for the folder itself), sorted.
// The table names folders by their real paths, so links on the way to `folder` are resolved
// first. Absent when the table cannot be read.
std::optional<QStringList> within(const QString& folder);

} // namespace MountTable
