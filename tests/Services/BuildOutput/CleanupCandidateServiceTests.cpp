/*
 * Tests the service that merges cleanup candidates from several providers and routes removals back
 * to them. Discovery gathers every provider's list and orders it by size, largest first, keeping
 * arrival order among equal sizes and keeping duplicates. Removal goes to the first provider whose
 * id matches the candidate's providerID exactly, and passes that provider's failure through
 * unchanged. ScriptedProvider gives fixed answers and records each call, and
 * StaticDirectoryScanner supplies sizes without walking the disk.
 */
#include "Services/BuildOutput/BuildArtifactProvider.h"
#include "Services/BuildOutput/CleanupCandidateService.h"
#include "Services/BuildOutput/DerivedDataProvider.h"
#include "StaticDirectoryScanner.h"
#include "Support/CandidatePaths.h"
#include "Support/TemporaryFolder.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Builds a candidate whose title is the last path segment, so "/b/dist" gets the title "dist".
CleanupCandidate candidate(const QString& path, const QString& provider, qint64 size)
{
    return CleanupCandidate{.path = path, .providerID = provider, .title = path.section('/', -1), .sizeBytes = size};
}

// A provider that returns fixed candidates and records what it was asked.
class ScriptedProvider final : public CleanupProviding {
public:
    ScriptedProvider(QString id, std::vector<CleanupCandidate> found) : m_id(std::move(id)), m_found(std::move(found)) {}

    QString id() const override { return m_id; }
    QString title() const override { return m_id; }
    Result<std::vector<CleanupCandidate>> discover(const QStringList& roots, DirectoryScanning& scanner,
                                                   std::stop_token) const override
    {
        askedWith.push_back({roots, &scanner});
        return m_found;
    }
    bool validate(const CleanupCandidate&) const override { return true; }
    Result<void> remove(const CleanupCandidate& candidate) const override
    {
        removed.append(candidate.path);
        if (refusal)
            return std::unexpected(*refusal);
        return {};
    }

    // These are mutable because discover and remove are const overrides; each discover call
    // records its roots and the scanner's address.
    mutable std::vector<std::pair<QStringList, DirectoryScanning*>> askedWith;
    mutable QStringList removed;
    // When set, remove still records the path before returning this failure, so a refused removal
    // still shows up in `removed`.
    std::optional<Failure> refusal;

private:
    QString m_id;
    std::vector<CleanupCandidate> m_found;
};

TEST(CleanupCandidateService, MergesProvidersLargestFirstKeepingTheOrderOfArrivalAmongEquals)
{
    auto builds = std::make_shared<ScriptedProvider>(
        "build-artifacts",
        std::vector{candidate("/a/node_modules", "build-artifacts", 10), candidate("/b/dist", "build-artifacts", 30),
                    candidate("/c/target", "build-artifacts", 10)});
    auto derived = std::make_shared<ScriptedProvider>(
        "derived-data", std::vector{candidate("/d/App-1", "derived-data", 10), candidate("/d/App-2", "derived-data", 40)});
    auto scanner = std::make_shared<StaticDirectoryScanner>();
    const CleanupCandidateService service(scanner, {builds, derived});

    const auto found = service.discover({"/root-1", "/root-2"});
    ASSERT_TRUE(found);
    // Trace: 40 (App-2), then 30 (dist), then the three 10-byte entries in arrival order. The
    // builds provider comes first in the constructor list, so its node_modules and target precede
    // derived's App-1.
    EXPECT_EQ(pathsOf(*found), (QStringList{"/d/App-2", "/b/dist", "/a/node_modules", "/c/target", "/d/App-1"}));
    // Each provider was asked once, with the same roots and the service's scanner.
    for (const auto& provider : {builds, derived}) {
        ASSERT_EQ(provider->askedWith.size(), 1u);
        EXPECT_EQ(provider->askedWith[0].first, (QStringList{"/root-1", "/root-2"}));
        // Compares addresses, proving the provider received the service's own scanner object.
        EXPECT_EQ(provider->askedWith[0].second, scanner.get());
    }
}

TEST(CleanupCandidateService, ListsInDescendingOrderComeBackUnchangedAndDuplicatesStay)
{
    const std::vector sorted{candidate("/x/dist", "build-artifacts", 9), candidate("/x/dist", "build-artifacts", 9),
                             candidate("/y/build", "build-artifacts", 3), candidate("/z/build", "build-artifacts", 0)};
    const CleanupCandidateService service(std::make_shared<StaticDirectoryScanner>(),
                                          {std::make_shared<ScriptedProvider>("build-artifacts", sorted)});
    const auto found = service.discover({});
    ASSERT_TRUE(found);
    // A list already in descending order, including two identical entries and a 0-byte one, comes
    // back equal element for element; nothing is deduplicated or dropped.
    EXPECT_EQ(*found, sorted);
    // Both copies report the same id() and both remain in the result.
    EXPECT_EQ((*found)[0].id(), (*found)[1].id());
}

TEST(CleanupCandidateService, RemovalGoesToTheFirstProviderWithTheCandidatesId)
{
    auto first = std::make_shared<ScriptedProvider>("derived-data", std::vector<CleanupCandidate>{});
    auto second = std::make_shared<ScriptedProvider>("derived-data", std::vector<CleanupCandidate>{});
    auto builds = std::make_shared<ScriptedProvider>("build-artifacts", std::vector<CleanupCandidate>{});
    // Only the build-artifacts provider refuses, so the test can check that its failure is passed
    // through.
    builds->refusal = Failure(PlatformError::fileSystem("the Trash is full"));
    const CleanupCandidateService service(std::make_shared<StaticDirectoryScanner>(), {first, second, builds});

    // first and second share the id "derived-data"; only the earlier one in the list receives the
    // call.
    EXPECT_TRUE(service.remove(candidate("/d/App-1", "derived-data", 1)));
    EXPECT_EQ(first->removed, QStringList{"/d/App-1"});
    EXPECT_TRUE(second->removed.isEmpty());

    // The provider's failure reaches the caller unchanged.
    const auto refused = service.remove(candidate("/p/dist", "build-artifacts", 1));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), Failure(PlatformError::fileSystem("the Trash is full")));

    // An unknown provider (ids compare exactly) is a missing path, and nobody removes anything.
    const auto unknown = service.remove(candidate("/p/build", "Build-Artifacts", 1));
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), Failure(TallowmereError::pathMissing("/p/build")));
    // The refused call reached builds, but the mismatched-case id reached no provider, so exactly
    // one path was recorded.
    EXPECT_EQ(builds->removed, QStringList{"/p/dist"});
}

TEST(CleanupCandidateService, WithNoRootsOnlyDerivedDataIsListed)
{
    TemporaryFolder home;
    TemporaryFolder projects;
    projects.makeFolder("app/node_modules/left-pad");
    const QString project = home.makeFolder("Library/Developer/Xcode/DerivedData/App-abc");
    auto scanner = std::make_shared<StaticDirectoryScanner>();
    // With 4096 bytes this folder sorts ahead of the node_modules match, which the scanner sizes
    // at 0.
    scanner->sizes.insert(project, 4096);
    const CleanupCandidateService service(
        scanner, {std::make_shared<BuildArtifactProvider>(std::nullopt), std::make_shared<DerivedDataProvider>(home.path())});

    const auto withoutRoots = service.discover({});
    ASSERT_TRUE(withoutRoots);
    EXPECT_EQ(pathsOf(*withoutRoots), QStringList{project});

    const auto withRoots = service.discover({projects.path()});
    ASSERT_TRUE(withRoots);
    // The order follows the sizes, 4096 before 0, not the order of the providers.
    EXPECT_EQ(pathsOf(*withRoots), (QStringList{project, projects.filePath("app/node_modules")}));
}

TEST(CleanupCandidateService, ACancelledDiscoveryFails)
{
    TemporaryFolder projects;
    projects.makeFolder("app/dist");
    const CleanupCandidateService service(std::make_shared<StaticDirectoryScanner>(),
                                          {std::make_shared<BuildArtifactProvider>(std::nullopt)});
    std::stop_source stop;
    // Stop is requested before discover starts, and the outcome is a cancellation failure, not an
    // empty success.
    stop.request_stop();
    const auto found = service.discover({projects.path()}, stop.get_token());
    ASSERT_FALSE(found);
    EXPECT_TRUE(found.error().isCancellation());
}

} // namespace
