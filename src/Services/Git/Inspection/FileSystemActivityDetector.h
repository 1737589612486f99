// Git inspection: activity judged from four dates: the folder's, ".git"'s, its index's and HEAD's.
#pragma once

#include "Services/Git/Inspection/ActivityDetecting.h"
#include "Shared/Foundation/Clock.h"

#include <memory>

// Judges activity from the modification dates of the worktree folder itself and of ".git",
// ".git/index" and ".git/HEAD" beneath it: four property reads and no walk, so the answer stays
// cheap for worktrees of any size. Staging rewrites the index and switching branches rewrites
// HEAD; an edit deep in the tree that touches neither the folder's own entries nor those files
// goes unseen. In a linked worktree ".git" is a file, and the two probes beneath it are skipped.
class FileSystemActivityDetector final : public ActivityDetecting {
public:
    explicit FileSystemActivityDetector(std::shared_ptr<Clock> clock = SystemClock::shared());

    ActivitySignal activity(const QString& folder, Seconds window) const override;

    // "Files changed about N minute(s) ago." for a change `age` old (at least 1 minute shown).
    static QString reasonForAge(Seconds age);

private:
    std::shared_ptr<Clock> m_clock;
};
