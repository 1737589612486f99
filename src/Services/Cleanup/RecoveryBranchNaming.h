// Cleanup: the name of the recovery branch that receives a worktree's preserved work.
#pragma once

#include <QDateTime>
#include <QString>

// The name of the branch that receives a worktree's preserved work:
// "<prefix>/<repository>/<yyyyMMdd-HHmmss in UTC>".
namespace RecoveryBranchNaming {
// The prefix is used as given; only the repository component is sanitised.
QString branchName(const QString& prefix, const QString& repository, const QDateTime& date);
// A valid, never empty branch component: ASCII letters, digits, "-", "_" and "." kept, every run of
// other characters one hyphen, no "..", no leading or trailing "-" or ".", at most 60 characters,
// then every ".lock" ending removed.
QString sanitize(const QString& text);
} // namespace RecoveryBranchNaming
