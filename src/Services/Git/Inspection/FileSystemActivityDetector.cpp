// Git inspection: takes the newest of the four dates and words its age in minutes.
#include "Services/Git/Inspection/FileSystemActivityDetector.h"

#include "Shared/Foundation/FileModificationDate.h"
#include "Shared/Foundation/FilePath.h"
#include "Shared/Foundation/PathBytes.h"


#include <array>
#include <cmath>

#include <sys/stat.h>

namespace {

// The modification date of the item itself (a symbolic link is not followed); absent when it
// cannot be read.
std::optional<QDateTime> modificationDate(const QString& path)
{
    struct stat status {};
    if (::lstat(PathBytes::encode(path).constData(), &status) != 0)
        return std::nullopt;
    return FileModificationDate::of(status);
}

} // namespace

FileSystemActivityDetector::FileSystemActivityDetector(std::shared_ptr<Clock> clock) : m_clock(std::move(clock)) {}

ActivitySignal FileSystemActivityDetector::activity(const QString& folder, Seconds window) const
{
    const std::array probes{folder, FilePath::appending(folder, QStringLiteral(".git")),
                            FilePath::appending(folder, QStringLiteral(".git/index")),
                            FilePath::appending(folder, QStringLiteral(".git/HEAD"))};
    std::optional<QDateTime> newest;
    for (const QString& probe : probes) {
        const auto date = modificationDate(probe);
        if (date && (!newest || *date > *newest))
            newest = date;
    }
    if (!newest)
        return {};

    const Seconds age{double(newest->msecsTo(m_clock->now())) / 1000.0};
    if (age >= window)
        return {false, newest, std::nullopt};
    return {true, newest, reasonForAge(age)};
}

QString FileSystemActivityDetector::reasonForAge(Seconds age)
{
    // A date in the future gives a negative age; it still reads as about a minute.
    const auto minutes = static_cast<qint64>(std::trunc(age.count() / 60.0));
    const qint64 shown = minutes < 1 ? 1 : minutes;
    return QStringLiteral("Files changed about %1 minute%2 ago.")
        .arg(shown)
        .arg(minutes >= 2 ? QStringLiteral("s") : QString());
}
