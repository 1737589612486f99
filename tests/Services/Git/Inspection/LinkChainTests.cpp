// Where a link of a worktree leads, followed as the system follows it, when its text leaves the
// worktree: one that reaches it again (by its own name, through a link out there, past the root)
// ends inside; one that reaches a sibling named like it does not.
#include "Services/Git/Inspection/LinkChain.h"
#include "Support/GitWorktreeFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>

namespace LinkChainTests {

TEST(LinkChain, ATextThatLeavesTheWorktreeAndReachesItAgainEndsInside)
{
    GitWorktreeFixture fixture;
    const QString worktree = fixture.addWorktree("work");
    const QString parent = QFileInfo(worktree).path();
    fixture.sandbox.writeFile(worktree, "config/dev.env", "TOKEN=dev\n");
    fixture.sandbox.writeFile(parent, "work-other/config/dev.env", "TOKEN=other\n");
    // Out of the worktree, links that lead back into it and beside it.
    ASSERT_TRUE(QFile::link(worktree, parent + "/current"));
    ASSERT_TRUE(QFile::link("work-other", parent + "/other"));
    ASSERT_TRUE(QFile::link(parent, fixture.sandbox.filePath("alias")));
    const QString aliased = fixture.sandbox.filePath("alias/work");
    const QString climbsPastTheRoot = QString("../").repeated(QDir(worktree).absolutePath().count('/') + 3) + worktree.mid(1);

    struct Case {
        const char* name;
        // The worktree as the inspection is given it.
        QString worktree;
        QString link;
        QString text;
        std::optional<QString> end;
        QStringList linksOnTheWay = {};
    };
    const QList<Case> cases{
        {"by the worktree's own name", worktree, ".env", "../work/config/dev.env", "config/dev.env"},
        {"from a folder, climbing past the top", worktree, "deep/er/.env", "../../../work/config/dev.env", "config/dev.env"},
        {"out and in twice", worktree, ".env", "../work/../work/config/dev.env", "config/dev.env"},
        {"through a link out there", worktree, ".env", "../current/config/dev.env", "config/dev.env"},
        {"absolute, through a link out there", worktree, ".env", parent + "/current/config/dev.env", "config/dev.env"},
        {"past the root", worktree, ".env", climbsPastTheRoot + "/config/dev.env", "config/dev.env"},
        {"through a link in the worktree that leaves and comes back", worktree, ".env", "settings/dev.env", "config/dev.env",
         {"settings"}},
        {"given through a link, by the worktree's own name", aliased, ".env", "../work/config/dev.env", "config/dev.env"},
        {"given through a link, by the resolved path", aliased, ".env", "../../" + QFileInfo(parent).fileName() + "/work/config/dev.env",
         "config/dev.env"},
        {"a sibling named like the worktree", worktree, ".env", "../work-other/config/dev.env", std::nullopt},
        {"a link out there to the sibling", worktree, ".env", "../other/config/dev.env", std::nullopt},
        {"the worktree's own folder", worktree, ".env", "../work", std::nullopt},
        {"nothing there", worktree, ".env", "../work/config/missing.env", std::nullopt},
        {"a circle out there", worktree, ".env", "../loop/config/dev.env", std::nullopt},
    };
    ASSERT_TRUE(QFile::link("loop", parent + "/loop"));
    ASSERT_TRUE(QFile::link("../work/config", worktree + "/settings"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = worktree + "/" + c.link;
        QFile::remove(path);
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(QFile::link(c.text, path));
        const LinkChain chain = LinkChain::of(c.worktree, c.link);
        EXPECT_EQ(chain.end, c.end);
        EXPECT_EQ(chain.linksOnTheWay, c.linksOnTheWay);
    }
}

} // namespace LinkChainTests
