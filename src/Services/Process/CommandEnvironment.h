#pragma once

#include "Services/Process/CommandInvocation.h"

// The two environments every external command runs with, built afresh from the
// application's own environment at each call.
namespace CommandEnvironment {
// No terminal prompt, no optional locks, no pager, no colour, the C locale; GIT_DIR,
// GIT_WORK_TREE and GIT_INDEX_FILE removed; a repository's core.fsmonitor never runs.
EnvironmentMap noninteractive();
// For commands that reach a remote: both askpass programs always fail.
EnvironmentMap network();
} // namespace CommandEnvironment
