#pragma once

#include "Services/Cleanup/CleanupProviding.h"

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
    // True when the path contains "Library/Developer/Xcode/DerivedData/", wherever it lies.
    bool validate(const CleanupCandidate& candidate) const override;
    // pathMissing when `validate` is false; otherwise the Trash's verdict (a folder that has
    // vanished meanwhile fails there).
    Result<void> remove(const CleanupCandidate& candidate) const override;

private:
    std::optional<QString> m_homeFolder;
};
