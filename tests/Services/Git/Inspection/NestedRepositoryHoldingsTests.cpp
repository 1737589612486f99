// What a clone inside a worktree holds of its own, asked of real clones made as build scripts and
// package installers make them: pinned at a release, shallow, fetched by URL; and with a commit
// made in them.
#include "Services/Git/Inspection/NestedRepositoryHoldings.h"
#include "Services/Process/SystemProcessRunner.h"
#include "Support/GitSandbox.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// An upstream whose annotated tag "v1.0" lies one commit behind its branch "main".
struct ReleasedUpstream {
    GitSandbox sandbox;
    QString url;

    ReleasedUpstream()
    {
        const QString upstream = sandbox.makeRepository("upstream");
        sandbox.commitFile(upstream, "lib.txt", "1.0\n", "release 1.0");
        sandbox.git(upstream, {"tag", "-a", "-m", "Release 1.0", "v1.0"});
        sandbox.commitFile(upstream, "lib.txt", "1.1-dev\n", "after the release");
        // A file:// address, so that git makes shallow clones of it.
        url = "file://" + upstream;
    }

    // A clone of the release at "work/lib", made by `clone` with these arguments.
    QString cloned(const QStringList& options) const
    {
        sandbox.git(sandbox.path(), QStringList{"clone", "--quiet"} + options + QStringList{url, "work/lib"});
        return sandbox.filePath("work/lib");
    }
    QString pinnedShallow() const { return cloned({"--depth", "1", "--branch", "v1.0"}); }
    // As pip pins a commit no branch names: fetched by address into a new repository.
    QString fetchedByAddress() const
    {
        const QString clone = sandbox.filePath("work/lib");
        sandbox.git(sandbox.path(), {"init", "--quiet", "work/lib"});
        sandbox.git(clone, {"fetch", "--quiet", url, "v1.0"});
        sandbox.git(clone, {"checkout", "--quiet", "FETCH_HEAD"});
        return clone;
    }
};

struct PinnedClone {
    const char* name;
    std::function<QString(const ReleasedUpstream&)> make;
    QStringList holdings;
};

void PrintTo(const PinnedClone& value, std::ostream* out)
{
    *out << value.name;
}

const PinnedClone pinnedClones[] = {
    // What the clone fetched is no work of its own, even with its remote gone.
    {"ShallowAtARelease",
     [](const ReleasedUpstream& u) {
         const QString clone = u.pinnedShallow();
         u.sandbox.git(clone, {"remote", "set-url", "origin", "file:///nowhere/gone.git"});
         return clone;
     },
     {}},
    {"SingleBranchAtARelease", [](const ReleasedUpstream& u) { return u.cloned({"--single-branch", "--branch", "v1.0"}); }, {}},
    // CMake's shallow FetchContent: every branch's tip, then the release checked out.
    {"ShallowOfEveryBranchThenTheReleaseCheckedOut",
     [](const ReleasedUpstream& u) {
         const QString clone = u.cloned({"--no-checkout", "--depth", "1", "--no-single-branch"});
         u.sandbox.git(clone, {"checkout", "--quiet", "v1.0"});
         return clone;
     },
     {}},
    {"FetchedByAddressAndCheckedOut", [](const ReleasedUpstream& u) { return u.fetchedByAddress(); }, {}},
    // What was made in it still is.
    {"ShallowAtAReleaseWithACommitOnTop",
     [](const ReleasedUpstream& u) {
         const QString clone = u.pinnedShallow();
         u.sandbox.commitFile(clone, "patch.txt", "a local patch\n");
         return clone;
     },
     {"commits no remote holds"}},
    {"ShallowAtAReleaseWithABranchOfItsOwn",
     [](const ReleasedUpstream& u) {
         const QString clone = u.pinnedShallow();
         u.sandbox.git(clone, {"switch", "--quiet", "--create", "patched"});
         u.sandbox.commitFile(clone, "patch.txt", "a local patch\n");
         u.sandbox.git(clone, {"switch", "--quiet", "--detach", "v1.0"});
         return clone;
     },
     {"commits no remote holds"}},
    // `git pull . patched` fetches from the repository itself.
    {"ShallowAtAReleaseWithABranchOfItsOwnFetchedFromItself",
     [](const ReleasedUpstream& u) {
         const QString clone = u.pinnedShallow();
         u.sandbox.git(clone, {"switch", "--quiet", "--create", "patched"});
         u.sandbox.commitFile(clone, "patch.txt", "a local patch\n");
         u.sandbox.git(clone, {"switch", "--quiet", "--detach", "v1.0"});
         u.sandbox.git(clone, {"fetch", "--quiet", ".", "patched"});
         return clone;
     },
     {"commits no remote holds"}},
    {"FetchedByAddressWithACommitOnTop",
     [](const ReleasedUpstream& u) {
         const QString clone = u.fetchedByAddress();
         u.sandbox.commitFile(clone, "patch.txt", "a local patch\n");
         return clone;
     },
     {"commits no remote holds"}},
    // A tag made here names no fetched commit: a release tagged before it is pushed.
    {"ATagOfItsOwnOnACommitNotPushed",
     [](const ReleasedUpstream& u) {
         const QString clone = u.cloned({});
         u.sandbox.commitFile(clone, "lib.txt", "2.0\n", "release 2.0");
         u.sandbox.git(clone, {"tag", "-a", "-m", "Release 2.0", "v2.0"});
         u.sandbox.git(clone, {"switch", "--quiet", "--detach", "v2.0"});
         return clone;
     },
     {"commits no remote holds"}},
    // Every tag fetched, forced: the setting names no tag, and one made here is among them.
    {"ATagOfItsOwnWhereEveryTagIsFetched",
     [](const ReleasedUpstream& u) {
         const QString clone = u.cloned({});
         u.sandbox.git(clone, {"config", "--add", "remote.origin.fetch", "+refs/tags/*:refs/tags/*"});
         u.sandbox.git(clone, {"fetch", "--quiet", "origin"});
         u.sandbox.commitFile(clone, "lib.txt", "2.0\n", "release 2.0");
         u.sandbox.git(clone, {"tag", "-a", "-m", "Release 2.0", "v2.0"});
         return clone;
     },
     {"commits no remote holds"}},
};

class NestedClonePinnedAtARelease : public ::testing::TestWithParam<PinnedClone> {};

TEST_P(NestedClonePinnedAtARelease, HoldsOnlyWhatWasMadeInIt)
{
    const ReleasedUpstream upstream;
    const QString clone = GetParam().make(upstream);
    const GitCommandRunner git(std::make_shared<SystemProcessRunner>(), GitSandbox::gitPath());

    EXPECT_EQ(NestedRepositoryHoldings::of(git, clone), GetParam().holdings);
    EXPECT_EQ(NestedRepositoryHoldings::anyHeldBeneath(git, upstream.sandbox.filePath("work")), !GetParam().holdings.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(NestedRepositoryHoldings, NestedClonePinnedAtARelease, ::testing::ValuesIn(pinnedClones),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
