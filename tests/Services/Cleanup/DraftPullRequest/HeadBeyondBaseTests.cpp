#include "Services/Cleanup/DraftPullRequest/HeadBeyondBase.h"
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
