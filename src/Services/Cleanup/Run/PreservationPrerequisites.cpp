// Cleanup run: asks git where the index lies and adds up what the run writes on each volume.
#include "Services/Cleanup/Run/PreservationPrerequisites.h"

#include "Services/Cleanup/AdvisedCommand.h"
#include "Services/Cleanup/PutBack/SpaceReserve.h"
#include "Shared/Formatting/ByteFormatting.h"
#include "Shared/Foundation/FilePath.h"
#include "Shared/Foundation/PathBytes.h"

#include <QSet>

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <map>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr Seconds queryTimeout = 20s;
// An index entry beyond its path: stat data, object name, flags and padding.
constexpr qint64 indexEntryBytes = 72;

QString absoluteIn(const QString& folder, const QString& path)
{
    return path.startsWith(QLatin1Char('/')) ? path : FilePath::appending(folder, path);
}

std::optional<struct stat> statusOf(const QString& path)
{
    struct stat status {};
    if (::lstat(PathBytes::encode(path).constData(), &status) != 0)
        return std::nullopt;
    return status;
}

qint64 roundedUp(qint64 bytes, qint64 block)
{
    return (bytes + block - 1) / block * block;
}

struct Volume {
    // The first place of the run's that lies on it, to name it by.
    QString location;
    qint64 blockBytes = 4096;
    qint64 availableBytes = 0;
    qint64 neededBytes = PreservationPrerequisites::marginBytes;
};

// Where `core.splitIndex` is turned on, if it is.
std::optional<QString> splitIndexSettingScope(const GitCommandRunner& git, const QString& worktree)
{
    const auto setting = git.optionalString({QStringLiteral("config"), QStringLiteral("--show-scope"), QStringLiteral("--type=bool"),
                                             QStringLiteral("--get"), QStringLiteral("core.splitIndex")},
                                            worktree, queryTimeout);
    if (!setting || !setting->endsWith(QStringLiteral("\ttrue")))
        return std::nullopt;
    return setting->section(QLatin1Char('\t'), 0, 0);
}

} // namespace

QString PreservationPrerequisites::splitIndexText(const QString& worktreePath, const std::optional<QString>& settingScope)
{
    const QString joining = AdvisedCommand::git(worktreePath, {QStringLiteral("update-index"), QStringLiteral("--no-split-index")});
    if (!settingScope)
        return QStringLiteral("The worktree's index is split into two files, and Git may delete the shared one while the "
                              "cleanup runs, so the index could not be put back as it was if the cleanup stopped. Nothing "
                              "was changed; to clean it here, first run: ")
            + joining;
    // A setting in the worktree's own file outweighs one in the repository's; the repository's
    // outweighs the user's and the system's.
    QStringList setting{QStringLiteral("config")};
    if (settingScope == QStringLiteral("worktree"))
        setting << QStringLiteral("--worktree");
    setting << QStringLiteral("core.splitIndex") << QStringLiteral("false");
    return QStringLiteral("The worktree's index is split into two files, as the setting core.splitIndex asks, and Git may "
                          "delete the shared one while the cleanup runs, so the index could not be put back as it was if "
                          "the cleanup stopped. Nothing was changed; to clean it here, turn the setting off for this "
                          "repository and join the index: first run: ")
        + AdvisedCommand::git(worktreePath, setting) + QStringLiteral(" && ") + joining;
}

QString PreservationPrerequisites::notEnoughSpaceText(qint64 neededBytes, qint64 availableBytes, const QString& location)
{
    return QStringLiteral("There is not enough free space to preserve the work: the cleanup needs about %1 on the volume "
                          "holding %2, which has %3 free. Nothing was changed; free some space there and try again.")
        .arg(ByteFormatting::string(neededBytes), location, ByteFormatting::string(availableBytes));
}

std::optional<QString> PreservationPrerequisites::refusal(const GitCommandRunner& git, const Worktree& inspected)
{
    const QString& worktree = inspected.path;
    const auto located = git.runChecked({QStringLiteral("rev-parse"), QStringLiteral("--absolute-git-dir"),
                                         QStringLiteral("--git-common-dir"), QStringLiteral("--git-path"),
                                         QStringLiteral("index"), QStringLiteral("--shared-index-path")},
                                        worktree, queryTimeout);
    if (!located)
        return located.error().description();
    const QList<QByteArray> lines = located->standardOutput.split('\n');
    if (lines.size() < 3)
        return QStringLiteral("Git did not say where the worktree's Git folder is.");
    const QString gitDir = PathBytes::decode(lines[0]);
    const QString commonDir = absoluteIn(worktree, PathBytes::decode(lines[1]));
    const QString indexPath = absoluteIn(worktree, PathBytes::decode(lines[2]));
    if (lines.size() > 3 && !lines[3].isEmpty())
        return splitIndexText(worktree, splitIndexSettingScope(git, worktree));

    // What the run stages becomes one loose object per file (compressed, so at most a little
    // larger), trees and a commit; the index grows by an entry per new path and is written anew
    // beside the old one, and the put-back's reserve holds another index's worth.
    const qint64 indexBytes = statusOf(indexPath).transform([](const struct stat& status) { return qint64(status.st_size); }).value_or(0);
    std::vector<qint64> fileBytes;
    QSet<QString> folders;
    qint64 newEntryBytes = 0;
    for (const QStringList* paths : {&inspected.status.changedPaths, &inspected.status.untrackedPaths}) {
        for (const QString& path : *paths) {
            folders.insert(path.section(QLatin1Char('/'), 0, -2));
            const auto status = statusOf(FilePath::appending(worktree, path));
            fileBytes.push_back(status && (S_ISREG(status->st_mode) || S_ISLNK(status->st_mode)) ? status->st_size : 0);
            if (paths == &inspected.status.untrackedPaths)
                newEntryBytes += indexEntryBytes + PathBytes::encode(path).size();
        }
    }

    // The volumes, each once, in the order of the places the run writes to.
    std::map<dev_t, Volume> volumes;
    std::vector<dev_t> order;
    const auto volumeOf = [&](const QString& place) -> Volume* {
        const auto status = statusOf(place);
        struct statvfs space {};
        if (!status)
            return nullptr;
        if (const auto known = volumes.find(status->st_dev); known != volumes.end())
            return &known->second;
        if (::statvfs(PathBytes::encode(place).constData(), &space) != 0)
            return nullptr;
        Volume volume;
        volume.location = place;
        volume.blockBytes = space.f_frsize > 0 ? qint64(space.f_frsize) : 4096;
        volume.availableBytes = qint64(space.f_bavail) * volume.blockBytes;
        order.push_back(status->st_dev);
        return &volumes.emplace(status->st_dev, volume).first->second;
    };

    if (Volume* objects = volumeOf(commonDir)) {
        const qint64 block = objects->blockBytes;
        for (const qint64 bytes : fileBytes)
            objects->neededBytes += roundedUp(bytes + bytes / 1000 + 64, block);
        // Trees hold no more than the index does, and a commit.
        objects->neededBytes += indexBytes + (qint64(folders.size()) + 2) * block;
    }
    if (Volume* admin = volumeOf(gitDir)) {
        admin->neededBytes += roundedUp(indexBytes + newEntryBytes, admin->blockBytes)
            + roundedUp(indexBytes + SpaceReserve::headroomBytes, admin->blockBytes);
    }
    // The run writes nothing there itself, but hooks may.
    (void)volumeOf(worktree);

    for (const dev_t device : order) {
        const Volume& volume = volumes.at(device);
        if (volume.neededBytes > volume.availableBytes)
            return notEnoughSpaceText(volume.neededBytes, volume.availableBytes, volume.location);
    }
    return std::nullopt;
}
