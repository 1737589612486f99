#include "Services/Git/Index/IndexListingConditions.h"

#include <gtest/gtest.h>

// Settings that could change git's listing, or make git refuse, send the question to git.
namespace {

struct SettingsText {
    const char* name;
    const char* text;
    bool allows;
};

const SettingsText repositoryConfigs[] = {
    {"as git init writes it", "[core]\n\trepositoryformatversion = 0\n\tfilemode = true\n\tbare = false\n"
                              "\tlogallrefupdates = true\n",
     true},
    {"a clone with remotes, branches, submodules and a filter",
     "[core]\n\trepositoryformatversion = 1\n\tbare = FALSE\n[remote \"origin\"]\n\turl = https://example.com/r.git\n"
     "\tfetch = +refs/heads/*:refs/remotes/origin/*\n[branch \"main\"]\n\tremote = origin\n\tmerge = refs/heads/main\n"
     "[submodule \"lib\"]\n\turl = ../lib\n\tactive = true\n[filter \"lfs\"]\n\tclean = git-lfs clean -- %f\n"
     "[user]\n\temail = someone@example.com\n; a comment\n# another\n",
     true},
    {"empty", "", true},
    {"format version 2", "[core]\n\trepositoryformatversion = 2\n", false},
    {"sha256 objects", "[core]\n\trepositoryformatversion = 1\n[extensions]\n\tobjectformat = sha256\n", false},
    {"worktree settings", "[extensions]\n\tworktreeConfig = true\n", false},
    {"an include", "[include]\n\tpath = other.config\n", false},
    {"a conditional include", "[includeIf \"gitdir:/work/\"]\n\tpath = other.config\n", false},
    {"bare", "[core]\n\tbare = true\n", false},
    {"bare without a value", "[core]\n\tbare\n", false},
    {"a work tree elsewhere", "[core]\n\tworktree = ../../elsewhere\n", false},
    {"split index", "[core]\n\tsplitIndex = true\n", false},
    {"sparse checkout", "[core]\n\tsparseCheckout = true\n", false},
    {"sparse index", "[index]\n\tsparse = true\n", false},
    {"a value git cannot parse", "[core]\n\tfilemode = maybe\n", false},
    {"a section git reads on every command", "[gc]\n\twriteCommitGraph = maybe\n", false},
    {"a setting on the header's line", "[core] bare = true\n", false},
    {"a value continued on the next line", "[core]\n\tfilemode = \\\ntrue\n", false},
    {"a setting before any section", "bare = true\n", false},
    {"an old-style subsection", "[core.x]\n\tbare = true\n", false},
    {"an unclosed header", "[core\n", false},
};

class RepositoryConfigs : public ::testing::TestWithParam<SettingsText> {};

TEST_P(RepositoryConfigs, AllowReadingOnlyWhenPlain)
{
    EXPECT_EQ(IndexListingConditions::repositoryConfigAllowsReading(GetParam().text), GetParam().allows);
}

INSTANTIATE_TEST_SUITE_P(IndexListingConditions, RepositoryConfigs, ::testing::ValuesIn(repositoryConfigs),
                         [](const auto& info) {
                             std::string name;
                             for (const char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(IndexListingConditions, UserSettingsAndEnvironment)
{
    const QList<std::pair<const char*, bool>> listings{
        {"user.name=Someone\nuser.email=a@b\ncore.editor=vi\nfeature.manyfiles=true\nfetch.prune=true\n"
         "GIT_EDITOR=vi\n",
         true},
        {"includeif.gitdir:~/work/.path=~/work.config\n", false},
        {"index.sparse=true\n", false},
        {"core.splitindex=false\n", false},
        {"core.sparsecheckoutcone=true\n", false},
        {"gc.writecommitgraph=maybe\n", false},
        {"fetch.negotiationalgorithm=bogus\n", false},
        {"fetch.negotiationalgorithm=skipping\nfeature.experimental\n", true},
    };
    for (const auto& [listing, allows] : listings) {
        EXPECT_EQ(IndexListingConditions::userSettingsAllowReading(listing), allows) << listing;
    }

    EnvironmentMap environment{{"HOME", "/home/someone"}, {"GIT_TERMINAL_PROMPT", "0"}, {"GIT_CONFIG_COUNT", "1"},
                               {"GIT_CONFIG_KEY_0", "core.fsmonitor"}, {"GIT_CONFIG_VALUE_0", "false"},
                               {"GIT_SSL_CAINFO", "/etc/ssl/ca.crt"}, {"GIT_LFS_SKIP_SMUDGE", "1"},
                               {"GIT_DISCOVERY_ACROSS_FILESYSTEM", "1"}};
    EXPECT_TRUE(IndexListingConditions::environmentAllowsReading(environment));
    for (const char* variable : {"GIT_COMMON_DIR", "GIT_OBJECT_DIRECTORY", "GIT_ICASE_PATHSPECS", "GIT_CEILING_DIRECTORIES",
                                 "GIT_TEST_SPLIT_INDEX"}) {
        EnvironmentMap changed = environment;
        changed.insert(variable, "1");
        EXPECT_FALSE(IndexListingConditions::environmentAllowsReading(changed)) << variable;
    }
}

} // namespace
