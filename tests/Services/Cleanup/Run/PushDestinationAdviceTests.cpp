#include "Services/Cleanup/Run/PushDestinationAdvice.h"

#include <gtest/gtest.h>

// Each remote is named by the address its pushes reach, with no sign-in the address carries.
TEST(PushDestinationAdvice, NamesEachRemoteByItsPushAddressWithoutCredentials)
{
    Worktree worktree;
    worktree.path = "/home/dev/app-fix";
    worktree.branch = QString("fix");
    worktree.remotes = {GitRemote{"fork", "https://github.com/dev/app.git", "https://dev:ghp_s3cret@github.com/dev/app.git"},
                        GitRemote{"upstream", "https://github.com/team/app.git", "https://github.com/team/app.git"},
                        GitRemote{"mirror", "", ""}};

    const QString text = PushDestinationAdvice::refusal(worktree);

    EXPECT_FALSE(text.contains("ghp_s3cret")) << text.toStdString();
    EXPECT_TRUE(text.contains("for fork (https://***@github.com/dev/app.git), run: git -C /home/dev/app-fix config "
                              "remote.pushDefault fork; "))
        << text.toStdString();
    EXPECT_TRUE(text.contains("for upstream (https://github.com/team/app.git), run: ")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("for mirror, run: git -C /home/dev/app-fix config remote.pushDefault mirror"))
        << text.toStdString();
}
