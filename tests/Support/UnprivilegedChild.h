#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Runs one check of a test executable as an ordinary user. Tests run as root in CI, where every
// permission check passes; a check that must see a denial runs in a child of the same executable
// started under `setpriv` as nobody (or directly when the tests already run unprivileged).
namespace UnprivilegedChild {

// The child's work: gets its arguments, writes what it found to standard output, returns the
// exit status.
using Entry = std::function<int(const QStringList& arguments)>;

// Registers an entry at static initialisation: `static const bool registered = UnprivilegedChild::add(...)`.
bool add(const QString& name, Entry entry);

// Called by the test main first: runs the requested entry when this process is such a child.
std::optional<int> runIfRequested(int argc, char** argv);

struct Outcome {
    int exitCode = -1;
    QString output;
    QString errorOutput;
};

// Runs the entry as nobody and waits for it.
Outcome run(const QString& name, const QStringList& arguments);

// Lets nobody reach a path beneath a private temporary folder: makes every folder from `root`
// down to `path`'s parent searchable by others.
void openWayTo(const QString& root, const QString& path);

// In the test: lets nobody write in `folder` and reach it, to serve as a child's home.
void openAsHome(const QString& folder);
// In the child: makes `home` its home, its XDG folders and its temporary folder.
void useHome(const QString& home);

} // namespace UnprivilegedChild
