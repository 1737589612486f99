#pragma once

#include "Services/Cleanup/WorktreeFingerprint.h"

#include <QString>
#include <QStringList>

#include <optional>

// The verdict of a preflight: whether the worktree may be cleaned now.
struct CleanupPreflightReport {
    bool passed = false;
    // Exactly one blocking reason when not passed; empty when passed.
    QStringList failures;
    // Only in a passed report.
    QStringList warnings;
    // Of the re-inspected worktree; present exactly in passed reports.
    std::optional<WorktreeFingerprint> fingerprint;
    // The remote was checked and answered.
    bool remoteIsWritable = false;
    std::optional<QString> resolvedBaseBranch;
    // Repositories inside the worktree that hold nothing of their own (clones whose commits are
    // all on their remotes), relative to it: the removal deletes them with the folder.
    QStringList repositoriesThatGo;

    static CleanupPreflightReport failed(const QString& message) { return {false, {message}, {}, std::nullopt, false, std::nullopt, {}}; }

    bool operator==(const CleanupPreflightReport&) const = default;
};
