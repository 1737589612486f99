// Git inspection: adds each populated submodule's drivers, and its own submodules', to the runner.
#include "Services/Git/Inspection/SubmoduleFilterDrivers.h"

#include "Shared/Foundation/FileIdentity.h"
#include "Shared/Foundation/FilePath.h"
#include "Shared/Foundation/PathBytes.h"

#include <cstdlib>
#include <memory>

namespace {

// The folder with every link resolved; empty when it cannot be resolved.
QByteArray resolved(const QString& path)
{
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(PathBytes::encode(path).constData(), nullptr), &std::free);
    return real ? QByteArray(real.get()) : QByteArray();
}

} // namespace

GitCommandRunner SubmoduleFilterDrivers::switchedOff(const GitCommandRunner& git, const QString& folder,
                                                     const QStringList& gitlinks, std::stop_token stop)
{
    GitCommandRunner result = git;
    if (gitlinks.isEmpty())
        return result;
    const QByteArray top = resolved(folder);
    for (const QString& gitlink : gitlinks) {
        const QString submodule = FilePath::appending(folder, gitlink);
        // Not populated: git starts nothing there.
        if (!FileIdentity::of(FilePath::appending(submodule, QStringLiteral(".git"))))
            continue;
        // Each level lies strictly inside the one above it, so the descent ends.
        const QByteArray real = resolved(submodule);
        if (top.isEmpty() || !real.startsWith(top + '/'))
            continue;
        // The submodule's own drivers, and its own submodules'.
        result = result.forReadOnlyQueries(submodule, stop);
    }
    return result;
}
