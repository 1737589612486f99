// Cleanup run: what the preflight says where a plain push of the worktree's branch goes nowhere.
#pragma once

#include "Models/Worktree.h"

#include <QString>

// Several remotes, none called origin, and no setting that says where the branch is pushed: the
// user's own `git push` has no destination, so the run picks none for them. The refusal names every
// remote with its push address and gives, for each, the command that makes it the repository's
// push destination (`remote.pushDefault`); which one is the user's to choose.
class PushDestinationAdvice {
public:
    // "Git does not know where a push of the branch <b> goes: ... Nothing was pushed or changed.
    // ...: for <remote> (<address>), run: <command>; for ..."
    static QString refusal(const Worktree& worktree);
};
