/*
 * Tests the provider that offers the project folders in a DerivedData folder under a given home.
 * Discovery offers each visible direct child directory whatever roots it is given, with a size
 * taken from the scanner. validate accepts only paths that resolve to a direct child. remove
 * refuses anything else with pathMissing, moves valid folders to the Trash, and reports stalePath
 * when the recorded identity no longer matches. The fixture builds folders under a temporary home
 * and makes candidates that carry each folder's current FileIdentity.
 */
#include "Services/BuildOutput/DerivedDataProvider.h"
#include "StaticDirectoryScanner.h"
#include "Support/TemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

class DerivedDataFixture : public ::testing::Test {
protected:
    QString projectFolder(const QString& name) const
    {
        // makeFolder creates the nested path under the temporary home and returns the new folder's
        // path.
        return home.makeFolder("Library/Developer/Xcode/DerivedData/" + name);
    }
    // As a discovery would have recorded the folder now at `path`.
    CleanupCandidate candidateAt(const QString& path) const
    {
        // The identity is captured at creation time, so remove can later detect that the folder at
        // `path` changed or disappeared.
        return CleanupCandidate{.path = path, .providerID = "derived-data", .title = path.section('/', -1),
                                .identity = FileIdentity::of(path)};
    }

    TemporaryFolder home;
    // Declared after `home`, so it is initialised with a home that already exists.
    DerivedDataProvider provider{home.path()};
};

TEST_F(DerivedDataFixture, WithoutADerivedDataFolderNothingIsOffered)
{
    StaticDirectoryScanner scanner;
    // The DerivedData folder was never created; discovery succeeds with an empty list instead of
    // failing.
    const auto found = provider.discover({home.path()}, scanner);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->empty());
    EXPECT_EQ(provider.derivedDataFolder(), home.path() + "/Library/Developer/Xcode/DerivedData");
    // Without a stand-in, the process's home folder is used.
    EXPECT_EQ(DerivedDataProvider().derivedDataFolder(), QDir::homePath() + "/Library/Developer/Xcode/DerivedData");
}

TEST_F(DerivedDataFixture, OffersEveryVisibleProjectFolderWhateverTheRoots)
{
    const QString app = projectFolder("App-abc");
    const QString tool = projectFolder("Tool-def");
    // A hidden folder, a plain file and a symlink to a directory are added here; none of them is
    // offered, which leaves two results.
    projectFolder(".hidden-xyz");
    home.write("Library/Developer/Xcode/DerivedData/info.plist", "a file");
    TemporaryFolder elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), provider.derivedDataFolder() + "/Linked-ghi"));
    StaticDirectoryScanner scanner;
    scanner.sizes.insert(app, 100);
    // The scanner fails for Tool-def, which checks that an unsizable folder is kept with 0 bytes.
    scanner.failing.insert(tool);

    const auto withoutRoots = provider.discover({}, scanner);
    ASSERT_TRUE(withoutRoots);
    const auto withRoots = provider.discover({"/nowhere", home.path()}, scanner);
    ASSERT_TRUE(withRoots);
    // Roots are ignored: a missing root and the home root give the same list as no roots.
    EXPECT_EQ(*withoutRoots, *withRoots);

    ASSERT_EQ(withoutRoots->size(), 2u);
    const CleanupCandidate& first = (*withoutRoots)[0];
    EXPECT_EQ(first.path, app);
    EXPECT_EQ(first.providerID, "derived-data");
    EXPECT_EQ(first.title, "App-abc");
    EXPECT_EQ(first.whatItIs, "Xcode intermediate build products and indexes");
    EXPECT_EQ(first.whySafe, "Xcode regenerates it on the next build. It holds no source.");
    EXPECT_EQ(first.rebuiltBy, "the next Xcode build");
    EXPECT_EQ(first.sizeBytes, 100);
    // The modification time is the folder's own last-modified time, converted to UTC.
    EXPECT_EQ(first.modifiedAt, QFileInfo(app).lastModified().toUTC());
    EXPECT_TRUE(first.removalIsRecoverable);
    // A folder that cannot be sized is still offered, with 0 bytes.
    EXPECT_EQ((*withoutRoots)[1].path, tool);
    EXPECT_EQ((*withoutRoots)[1].sizeBytes, 0);
    // Every size request asked the scanner to use its cache.
    EXPECT_TRUE(scanner.allUsedCache());
}

TEST_F(DerivedDataFixture, ValidationAcceptsOnlyDirectChildrenOfTheDerivedDataFolder)
{
    const QString derivedData = home.path() + "/Library/Developer/Xcode/DerivedData";
    const struct {
        QString path;
        bool valid;
    } cases[] = {
        {derivedData + "/App-abc", true},
        {derivedData + "//App-abc/", true},
        {derivedData + "/./App-abc", true},
        {derivedData, false},
        {derivedData + "/", false},
        {derivedData + "/App-abc/Build", false},
        // Climbs out: the text holds the folder's name, the path leads to the home folder's Documents.
        {derivedData + "/App-abc/../../../../../Documents", false},
        {derivedData + "/..", false},
        {"/media/other/Users/sam/Library/Developer/Xcode/DerivedData/App-abc", false},
        {"/tmp/App-abc", false},
    };
    // Paths count by where they lead, not by their text: extra or "." segments still resolve to
    // App-abc, while the folder itself, deeper folders, ".." escapes, and same-suffix paths
    // elsewhere all fail.
    for (const auto& example : cases)
        EXPECT_EQ(provider.validate(candidateAt(example.path)), example.valid) << example.path.toStdString();

    // And nothing is moved for a path that climbs out.
    const QString documents = home.write("Documents/thesis.tex", "years of work");
    const QString climbing = derivedData + "/App-abc/../../../../../Documents";
    // Creating App-abc lets the climbing path resolve to the real Documents folder; the removal is
    // still refused and thesis.tex stays in place.
    projectFolder("App-abc");
    const auto refused = provider.remove(candidateAt(climbing));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), Failure(TallowmereError::pathMissing(climbing)));
    EXPECT_TRUE(QFileInfo(documents).isFile());
}

TEST_F(DerivedDataFixture, RemovalRefusesInvalidCandidatesAndMovesValidOnesToTheTrash)
{
    const QString app = projectFolder("App-abc");
    home.write("Library/Developer/Xcode/DerivedData/App-abc/Index/store", "index");

    const QString derivedData = provider.derivedDataFolder();
    // Removing the DerivedData folder itself is refused with pathMissing, and its contents
    // survive.
    const auto refused = provider.remove(candidateAt(derivedData));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), Failure(TallowmereError::pathMissing(derivedData)));
    EXPECT_TRUE(QFileInfo(app + "/Index/store").isFile());

    ASSERT_TRUE(provider.remove(candidateAt(app)));
    EXPECT_FALSE(QFileInfo::exists(app));
    // The folder lands in the Trash under GenericDataLocation with its nested contents intact.
    EXPECT_TRUE(QFileInfo(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                          + "/Trash/files/App-abc/Index/store")
                    .isFile());

    // Gone meanwhile: a failure that says so, not a success.
    const CleanupCandidate gone{.path = app, .providerID = "derived-data", .title = "App-abc",
                                .identity = FileIdentity{1, 1}};
    // The folder has already been moved and the identity was not taken from it, so the result is
    // stalePath rather than a silent success.
    const auto vanished = provider.remove(gone);
    ASSERT_FALSE(vanished);
    EXPECT_EQ(vanished.error(), Failure(TallowmereError::stalePath(app)));
}

} // namespace
