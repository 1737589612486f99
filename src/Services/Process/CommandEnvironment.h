#pragma once

#include "Services/Process/CommandInvocation.h"

#include <QList>

#include <utility>

// Settings handed to git in its command scope: a key ("section.subsection.name") and its value.
using GitConfigEntries = QList<std::pair<QString, QString>>;

// The two environments every external command runs with, built afresh from the
// application's own environment at each call.
namespace CommandEnvironment {
// No terminal prompt, no optional locks, no pager, no colour, the C locale; GIT_DIR,
// GIT_WORK_TREE and GIT_INDEX_FILE removed; a repository's core.fsmonitor never runs.
EnvironmentMap noninteractive();
// For commands that reach a remote: both askpass programs always fail.
EnvironmentMap network();
// Adds `entries` to git's command-scope settings (GIT_CONFIG_COUNT and the numbered
// GIT_CONFIG_KEY_<n>/GIT_CONFIG_VALUE_<n>) after the ones `environment` already carries, so
// settings the user passes this way are kept. A count git would refuse is replaced.
void appendGitConfig(EnvironmentMap& environment, const GitConfigEntries& entries);
} // namespace CommandEnvironment
