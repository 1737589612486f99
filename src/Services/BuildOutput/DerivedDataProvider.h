// Build output: the project folders of Xcode's DerivedData folder in the home folder.
#pragma once

#include "Services/BuildOutput/CleanupProviding.h"

#include <optional>

// Offers each project folder of Xcode's DerivedData folder in the user's home folder
// ("Library/Developer/Xcode/DerivedData"): intermediate build products and indexes that Xcode
// recreates on the next build. The roots it is given play no part. Where Xcode has never run
// (on this platform, as a rule) there is no such folder and nothing is offered.
class DerivedDataProvider final : public CleanupProviding {
public:
    // `homeFolder` stands in for the user's home folder (tests); when absent, the home folder is
    // read afresh on each use.
    explicit DerivedDataProvider(std::optional<QString> homeFolder = std::nullopt);

    QString id() const override { return QStringLiteral("derived-data"); }
    QString title() const override { return QStringLiteral("Xcode DerivedData"); }

    // The DerivedData folder of the home folder.
    QString derivedDataFolder() const;

    // Every visible folder directly inside the DerivedData folder (not links, not files).
    Result<std::vector<CleanupCandidate>> discover(const QStringList& roots, DirectoryScanning& scanner,
                                                   std::stop_token stop = {}) const override;
    // True when the path, standardized, names a direct child of the DerivedData folder.
    bool validate(const CleanupCandidate& candidate) const override;
    // pathMissing when `validate` is false; stalePath when the path passes through a link or the
    // folder there is not the one discovered (one that has vanished meanwhile included);
    // otherwise the Trash's verdict.
    Result<void> remove(const CleanupCandidate& candidate) const override;

private:
    std::optional<QString> m_homeFolder;
};
