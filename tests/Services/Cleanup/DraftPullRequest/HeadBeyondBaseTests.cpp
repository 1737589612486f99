#include "Services/Cleanup/DraftPullRequest/HeadBeyondBase.h"
#include "Services/Cleanup/DraftPullRequest/MergedCommits.h"
#include "Support/GitSandbox.h"
#include "Support/RecordingProcessRunner.h"

#include <gtest/gtest.h>

// Whether the draft's base holds HEAD's work already, asked of a real clone: a branch whose change
// the project squash-merged and then changed the same file again, so that merging the branch into
// the project's main merges that file's content. A partial clone lacks that content: reading it
// would fetch it, so the merge is not asked there, and nothing is fetched.
namespace HeadBeyondBaseTesting {

// The objects `commit` needs that `repository` lacks, as git lists them without fetching any.
QStringList missingObjects(const GitSandbox& sandbox, const QString& repository, const QString& commit)
{
    QStringList missing;
    for (const QByteArray& line : sandbox.git(repository, {"rev-list", "--objects", "--missing=print", commit}).split('\n'))
        if (line.startsWith('?'))
            missing.append(QString::fromUtf8(line));
    return missing;
}

TEST(HeadBeyondBase, TheBasesWorkIsToldByAMergeThatAPartialCloneIsNotAskedFor)
{
    struct Case {
        const char* name;
        QStringList cloneOptions;
        HeadBeyondBase::Answer merged;
        bool merges;
    };
    const Case cases[]{
        {"a full clone", {}, HeadBeyondBase::Answer::holds, true},
        {"a partial clone", {"--filter=blob:none", "--no-checkout"}, HeadBeyondBase::Answer::holdsNot, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GitSandbox sandbox;
        const QString project = sandbox.makeRepository("project");
        sandbox.git(project, {"config", "uploadpack.allowFilter", "true"});
        sandbox.commitFile(project, "notes.txt", "one\ntwo\nthree\nfour\nfive\n", "Add the notes");
        sandbox.git(project, {"switch", "--quiet", "-c", "work"});
        sandbox.commitFile(project, "notes.txt", "ONE\ntwo\nthree\nfour\nfive\n", "Shout the first note");
        sandbox.git(project, {"switch", "--quiet", "main"});
        sandbox.git(project, {"merge", "--quiet", "--squash", "work"});
        sandbox.git(project, {"commit", "--quiet", "-m", "Shout the first note (#7)"});
        sandbox.commitFile(project, "notes.txt", "ONE\ntwo\nthree\nfour\nFIVE\n", "Shout the last note");
        const QString clone = sandbox.filePath("clone");
        sandbox.git(sandbox.path(), QStringList{"clone", "--quiet"} + c.cloneOptions + QStringList{"file://" + project, clone});
        const QString head = sandbox.revision(clone, "origin/work");
        const QStringList missing = missingObjects(sandbox, clone, "origin/main");
        const auto runner = std::make_shared<RecordingProcessRunner>();
        HeadBeyondBase beyond(GitCommandRunner(runner, GitSandbox::gitPath()), clone, head, QString("refs/remotes/origin/main"));

        EXPECT_EQ(beyond.mergedAlready(), c.merged);

        bool merged = false;
        for (const CommandInvocation& invocation : runner->invocations())
            merged = merged || invocation.arguments.value(0) == "merge-tree";
        EXPECT_EQ(merged, c.merges);
        EXPECT_EQ(missingObjects(sandbox, clone, "origin/main"), missing);
        EXPECT_EQ(missing.isEmpty(), c.merges);
    }
}

} // namespace HeadBeyondBaseTesting

namespace HeadBeyondBaseTesting {

// The project squash-merged `work` (its first note shouted) and then changed that note again, so
// that merging any version of the branch into main conflicts and the merge cannot tell. HEAD is
// the branch's commit with its author, date and subject kept: cherry-picked onto a newer main
// (the same change) or amended with new content (another change). Content decides where it can be
// read; in a partial clone, which would have to fetch it, only the stamps can, and the answer says
// so (the draft is then withheld with words that say the match was by author, date and subject).
// Nothing is fetched there.
TEST(HeadBeyondBase, ACommitIsThePullRequestsOwnWhereItsChangeIsTheSameNotWhereItsStampsAre)
{
    struct Case {
        const char* name;
        QStringList cloneOptions;
        const char* head;
        HeadBeyondBase::Answer rewritten;
        MergedCommits::Held held;
    };
    using enum HeadBeyondBase::Answer;
    using Held = MergedCommits::Held;
    const Case cases[]{
        {"the same change on a newer base", {}, "rebased", holds, Held::yes},
        {"amended with new content", {}, "amended", holdsNot, Held::no},
        {"the same change, in a partial clone", {"--filter=blob:none", "--no-checkout"}, "rebased", holdsByStamps, Held::byStamps},
        {"amended, in a partial clone", {"--filter=blob:none", "--no-checkout"}, "amended", holdsByStamps, Held::byStamps},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GitSandbox sandbox;
        const QString project = sandbox.makeRepository("project");
        sandbox.git(project, {"config", "uploadpack.allowFilter", "true"});
        sandbox.commitFile(project, "notes.txt", "one\ntwo\nthree\n", "Add the notes");
        sandbox.git(project, {"switch", "--quiet", "-c", "work"});
        sandbox.commitFile(project, "notes.txt", "ONE\ntwo\nthree\n", "Shout the first note");
        sandbox.git(project, {"switch", "--quiet", "main"});
        sandbox.commitFile(project, "other.txt", "other\n", "Add another file");
        sandbox.git(project, {"switch", "--quiet", "-c", "rebased"});
        sandbox.git(project, {"cherry-pick", "work"});
        sandbox.git(project, {"switch", "--quiet", "-c", "amended", "work"});
        sandbox.writeFile(project, "notes.txt", "ONE!\ntwo\nthree\n");
        sandbox.git(project, {"commit", "--quiet", "--amend", "--no-edit", "-a"});
        sandbox.git(project, {"switch", "--quiet", "main"});
        sandbox.git(project, {"merge", "--quiet", "--squash", "work"});
        sandbox.git(project, {"commit", "--quiet", "-m", "Shout the first note (#7)"});
        sandbox.commitFile(project, "notes.txt", "One, softly\ntwo\nthree\n", "Soften the first note");
        const QString clone = sandbox.filePath("clone");
        sandbox.git(sandbox.path(), QStringList{"clone", "--quiet"} + c.cloneOptions + QStringList{"file://" + project, clone});
        const QString head = sandbox.revision(clone, QString("origin/") + c.head);
        const QStringList missing = missingObjects(sandbox, clone, "--all");
        const auto runner = std::make_shared<RecordingProcessRunner>();
        HeadBeyondBase beyond(GitCommandRunner(runner, GitSandbox::gitPath()), clone, head, QString("refs/remotes/origin/main"));

        const QString last = sandbox.revision(clone, "origin/work");
        EXPECT_EQ(beyond.mergedAlready(), holdsNot);
        EXPECT_EQ(beyond.rewrittenBeneath(last), c.rewritten);
        EXPECT_EQ(MergedCommits::holdsHeadRewritten(PullRequestInfo{.number = 7}, last, beyond), c.held);

        EXPECT_EQ(missingObjects(sandbox, clone, "--all"), missing);
    }
}

} // namespace HeadBeyondBaseTesting
