// Git index: when an index file read directly gives what `git ls-files` would print.
#pragma once

#include "Services/Process/CommandInvocation.h"

#include <QByteArrayView>

// When the paths read from a work tree's index file are exactly what `git ls-files` would
// print there. Git reads its settings before it reads the index: some change where the index
// lies or what it holds, and a value git cannot parse makes it refuse every command. Where
// these checks cannot rule that out, git is asked instead. Each check errs towards asking: a
// false alarm only costs one git process.
namespace IndexListingConditions {

// The text of a repository's own configuration file holds only what cannot change git's
// listing nor make it refuse: a `[core]` section with the settings `git init` writes (format
// version 0 or 1, not bare), and sections git reads only for other commands (remotes,
// branches, submodules, filters, the user's name). Anything else, an include, an extension,
// a line that does not parse plainly, and the answer is no.
bool repositoryConfigAllowsReading(QByteArrayView configText);

// No variable of git's own in `environment` (as git will be started) changes where git looks
// for the repository, the index or its objects, or how it reads pathspecs.
bool environmentAllowsReading(const EnvironmentMap& environment);

// The user's and the system's settings as `git var -l` prints them outside any repository
// (it fails when one of the common ones cannot be parsed) hold no conditional include, no
// split or sparse index or sparse checkout setting, and a parsable value for each setting
// git reads along with the index.
bool userSettingsAllowReading(QByteArrayView gitVarListing);

} // namespace IndexListingConditions
