// Put-back: room set aside beside the index, so that going back can write on a full disk.
#pragma once

#include "Shared/Errors/Failure.h"

#include <QString>

// Room set aside in a worktree's Git folder while a cleanup has the worktree off its start, so that
// putting it back can still write what it must (HEAD, and the index when it differs from the kept
// one) after the disk filled up meanwhile: git cannot even rewrite HEAD on a full disk. The room is
// a file beside the worktree's index, given back just before the put-back writes.
namespace SpaceReserve {

// Room beyond the index's own size: HEAD and the lock files.
inline constexpr qint64 headroomBytes = 64 * 1024;

// The reserve file beside the index file at `indexPath`.
QString pathBeside(const QString& indexPath);

// Sets aside `indexBytes` plus the headroom beside the index. Fails, leaving nothing behind, when
// the volume has not that much room.
Result<void> make(const QString& indexPath, qint64 indexBytes);

// Gives the room back; nothing there is fine.
void release(const QString& indexPath);

} // namespace SpaceReserve
