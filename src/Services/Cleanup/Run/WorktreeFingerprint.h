// Cleanup run: a digest of a worktree's reviewable state, compared at review and before preserving.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// A short identity of a worktree's reviewable state: which worktree, where HEAD and the branch
// stand, what git status says about every file, and which ignored entries it holds.
// Taken at review and again just before preservation; never stored.
struct WorktreeFingerprint {
    // 64 lower-case hexadecimal characters of a SHA-256 digest.
    QString value;

    // The SHA-256 of `output` as lower-case hexadecimal.
    static QString statusDigest(const QByteArray& output);
    // Each text is fed as its bytes (`PathBytes::encode`: UTF-8, or the bytes git reported for a
    // name that is not UTF-8) and one zero byte: root, path, HEAD, branch, status
    // digest, then the ignored names in ascending order. Paths are standardized first.
    static WorktreeFingerprint make(const QString& repositoryRoot, const QString& worktreePath,
                                    const std::optional<QString>& headSHA, const std::optional<QString>& branch,
                                    const QString& statusDigest, QStringList ignoredSummary);

    bool operator==(const WorktreeFingerprint&) const = default;
};
