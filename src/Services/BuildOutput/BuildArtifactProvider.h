// Build output: folders tools regenerate (node_modules, target, ...) offered by their name.
#pragma once

#include "Services/BuildOutput/CleanupProviding.h"
#include "Services/Git/GitCommandRunner.h"

#include <QSet>

#include <optional>
#include <vector>

// Offers folders that tools regenerate (installed npm dependencies, a Cargo build directory, ...)
// beneath the watched folders, recognised by their folder name alone. Only folders beneath which
// Git tracks nothing, which hold no repository of their own at any depth, and whose size walk went
// everywhere beneath them (no failure, nothing unreadable, no other volume mounted inside) are
// offered; the others are logged. Removal moves the folder to the Trash after checking it again.
class BuildArtifactProvider final : public CleanupProviding {
public:
    // One recognised folder name and its texts.
    struct Recognised {
        QString name;
        QString whatItIs;
        QString rebuiltBy;
    };

    // The twelve recognised names, compared exactly (letter case included).
    static const std::vector<Recognised>& recognised();
    // Names that are never removed, whatever the table says.
    static const QSet<QString>& neverOffer();
    // The text every candidate of this provider carries as `whySafe`.
    static QString whySafeText();
    // How deep discovery lists folders: matches lie 1 to 6 levels below a root.
    static constexpr int discoveryDepth = 5;

    // `git` answers which folders hold tracked files; absent when git is not installed, in which
    // case nothing inside a Git work tree is offered.
    explicit BuildArtifactProvider(std::optional<GitCommandRunner> git);

    QString id() const override { return QStringLiteral("build-artifacts"); }
    QString title() const override { return QStringLiteral("Build output and dependencies"); }

    // Folders in a Trash or in the application's folder (the Recovery Vault's copies) are never
    // offered: they were removed or kept aside already.
    Result<std::vector<CleanupCandidate>> discover(const QStringList& roots, DirectoryScanning& scanner,
                                                   std::stop_token stop = {}) const override;
    // A recognised name, not a name never offered, not inside Git's own storage, and a folder
    // (or a link to one) at the path. Where on the disk it lies does not matter otherwise.
    bool validate(const CleanupCandidate& candidate) const override;
    // pathMissing when `validate` is false; stalePath when the path now passes through a link or
    // leads to another folder than the one discovered; a failure when Git may track something in
    // it now (asked again); otherwise the Trash's verdict.
    Result<void> remove(const CleanupCandidate& candidate) const override;

    // Breadth-first search beneath `root` for folders whose name is in `names`: folders down to
    // `maxDepth` levels below the root are listed (the root is level 0), a match is never
    // entered, symbolic links are neither matched nor followed, ".git" folders are not entered,
    // and folders that cannot be listed are skipped. The root itself is never a match.
    // Stops early, with what it found so far, when `stop` is requested.
    static QStringList findMatches(const QString& root, const QSet<QString>& names, int maxDepth,
                                   std::stop_token stop = {});

private:
    std::optional<GitCommandRunner> m_git;
};
