#pragma once

#include "Shared/Foundation/RawValue.h"

// A Git operation left unfinished in a worktree.
enum class GitOperationInProgress { merge, rebase, cherryPick, revert, bisect };

QString toRaw(GitOperationInProgress operation);
template <> std::optional<GitOperationInProgress> fromRaw<GitOperationInProgress>(const QString& raw);
template <> std::span<const GitOperationInProgress> allCases<GitOperationInProgress>();
// The text shown for the operation: its raw value.
QString displayName(GitOperationInProgress operation);
