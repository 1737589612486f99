/*
 * Takes the state of files in a real repository, rewrites some beneath ignored folders as a hook
 * might, then takes the state again and compares the two. The first state alone is checked for
 * folders that were too big to compare.
 */
#include "Services/Cleanup/PutBack/WorktreeFileStates.h"
#include "Services/Git/Inspection/IgnoredFolderWalk.h"
#include "Services/Process/SystemProcessRunner.h"
#include "Support/GitSandbox.h"

#include <QFile>

#include <gtest/gtest.h>

namespace WorktreeFileStatesTest {

// Files beneath a wholly ignored folder are compared one by one, rebuildable output aside; a
// folder with more files than are looked at is named as not compared.
TEST(WorktreeFileStates, FilesBeneathWhollyIgnoredFoldersAreComparedWithinBounds)
{
    GitSandbox sandbox;
    const QString repository = sandbox.makeRepository("repo");
    sandbox.commitFile(repository, ".gitignore", "local/\nnode_modules/\nbig/\n", "ignore rules");
    for (const char* file : {"local/settings.json", "local/build/cache.json", "node_modules/pkg/index.js", "big/0"})
        sandbox.writeFile(repository, file, "as found\n");
    // These files, with big/0, give big one file more than IgnoredFolderWalk::entryLimit, so big
    // is the one folder named as not compared.
    for (int index = 1; index <= IgnoredFolderWalk::entryLimit; ++index)
        ASSERT_TRUE(QFile(repository + QString("/big/%1").arg(index)).open(QIODevice::WriteOnly));
    const GitCommandRunner git(std::make_shared<SystemProcessRunner>(), GitSandbox::gitPath());

    const auto before = WorktreeFileStates::take(git, repository);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->uncomparedFolders(), QStringList{"big"});
    for (const char* file : {"local/settings.json", "local/build/cache.json", "node_modules/pkg/index.js"})
        sandbox.writeFile(repository, file, "rewritten by a hook\n");
    sandbox.writeFile(repository, "local/new.txt", "written by a hook\n");

    const auto after = WorktreeFileStates::take(git, repository);
    ASSERT_TRUE(after.has_value());
    // node_modules/pkg/index.js was rewritten too but is not listed, as it counts as rebuildable
    // output; the changed paths come back in path order.
    EXPECT_EQ(after->changedSince(*before), (QStringList{"local/build/cache.json", "local/new.txt", "local/settings.json"}));
}

} // namespace WorktreeFileStatesTest
