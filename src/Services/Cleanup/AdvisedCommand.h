// Cleanup: the commands advised to the user, quoted so that a POSIX shell runs nothing hidden.
#pragma once

#include <QString>
#include <QStringList>

// A command the program advises the user to type, written for a POSIX shell. Every argument is
// quoted where it needs to be, so that a path or a branch name holding shell syntax (a valid
// branch may be called `fix;touch${IFS}x`) reaches the program as it is and never runs anything.
class AdvisedCommand {
public:
    // One argument as a POSIX shell reads it back unchanged: left as it is when made only of
    // characters no shell treats specially, else in single quotes.
    static QString quoted(const QString& argument);

    // `git -C <worktree> <arguments>`, every argument quoted.
    static QString git(const QString& worktreePath, const QStringList& arguments);
};
