// Git: the settings whose names match a pattern, read in one `git config` query.
#pragma once

#include "Services/Git/GitCommandRunner.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <stop_token>

// The settings in effect in a folder whose names match a pattern, as `git config --null
// --get-regexp` lists them: git reads its files and runs nothing the configuration names. Names
// come as git prints them (section and key in lower case, a subsection as written), values as
// their bytes, every value of a setting in git's order; a setting written without "=" has no value
// and is left out.
namespace GitConfigMatches {

struct Setting {
    QByteArray name;
    QByteArray value;
};

// The settings in `folder` whose names match `pattern` (git's extended regular expression); none
// where nothing matches. Fails where git cannot tell them.
Result<QList<Setting>> read(const GitCommandRunner& git, const QString& folder, const QString& pattern,
                            std::stop_token stop = {});

} // namespace GitConfigMatches
