#include "Models/GitOperationInProgress.h"
#include "Models/GitRemote.h"
#include "Models/GitRemoteURL.h"
#include "Models/GitStatusSummary.h"
#include "Models/GitWorktreeEntry.h"
#include "Models/PullRequestInfo.h"
#include "Models/RemoteTrackingState.h"

#include <QSet>

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

struct HostCase {
    const char* url;
    std::optional<QString> host;
};

TEST(GitRemoteURL, ReadsTheHostOfEveryRemoteForm)
{
    const HostCase cases[]{
        {"ssh://git@github.com:22/org/repo.git", "github.com"},
        {"https://github.com/org/repo.git", "github.com"},
        {"https://user:token@git.example.com/org/repo.git", "git.example.com"},
        {"https://GitHub.Example.COM/org/repo", "GitHub.Example.COM"}, // letter case kept
        {"http://[::1]:8080/repo.git", "::1"},
        {"git@github.com:org/repo.git", "github.com"},
        {"  git@gitlab.example.org:org/repo.git\n", "gitlab.example.org"},
        {"github.com:org/repo.git", "github.com"},
        {"ssh://git@github.com:org/repo.git", "github.com"}, // not a valid URL: scp rule on the rest
        {"/srv/git/repo.git", std::nullopt},
        {"../sibling/repo.git", std::nullopt},
        {"", std::nullopt},
        {" \n", std::nullopt},
        {"user@:org/repo.git", std::nullopt},  // empty host after the at sign; no further rule
        {"user@host", std::nullopt},           // no colon after the host; the host:path rule sees none either
        {"some/dir:with-colon", std::nullopt}, // a slash before the first colon
    };
    for (const auto& [url, host] : cases)
        EXPECT_EQ(GitRemoteURL::host(url), host) << url;
}

TEST(GitRemote, IsGitHubLooksAtThePushURLHostAsWritten)
{
    const std::pair<const char*, bool> cases[]{
        {"git@github.com:org/repo.git", true},
        {"https://enterprise.github.com/org/repo", true},
        {"https://github.acme.internal/org/repo", true},
        {"https://my-github-mirror.example.com/repo", true},
        {"https://GitHub.com/org/repo", false}, // case-sensitive: neither equal nor containing "github"
        {"https://notgithub.com.evil.example/repo", true},
        {"https://gitlab.com/org/repo", false},
        {"/srv/git/repo.git", false},
        {"", false},
    };
    for (const auto& [pushURL, expected] : cases) {
        const GitRemote remote{"origin", "https://gitlab.com/fetch-only", pushURL};
        EXPECT_EQ(remote.isGitHub(), expected) << pushURL;
    }
    const GitRemote remote{"origin", "git@github.com:org/repo.git", "https://user:token@example.com/repo.git"};
    EXPECT_EQ(remote.host(), "example.com");
}

TEST(GitRemote, HashesAndComparesEveryField)
{
    const GitRemote origin{"origin", "a", "a"};
    const GitRemote other{"origin", "a", "b"};
    EXPECT_NE(origin, other);
    QSet<GitRemote> remotes{origin, other, origin};
    EXPECT_EQ(remotes.size(), 2);
    std::unordered_set<GitRemote> standard{origin, other, origin};
    EXPECT_EQ(standard.size(), 2u);
}

TEST(GitFacts, DefaultsAndEquality)
{
    GitStatusSummary summary;
    EXPECT_FALSE(summary.hasConflicts());
    summary.conflictedCount = 1;
    EXPECT_TRUE(summary.hasConflicts());

    const GitWorktreeEntry entry{.path = "/src/app", .head = "abc", .branch = "main"};
    GitWorktreeEntry main = entry;
    main.isMain = true;
    EXPECT_NE(entry, main);
    EXPECT_FALSE(entry.isBare || entry.isDetached || entry.isLocked || entry.isPrunable);

    const RemoteTrackingState tracking;
    EXPECT_EQ(tracking.ahead, 0);
    EXPECT_FALSE(tracking.headIsRemotelyPreserved);
    EXPECT_FALSE(tracking.uniqueCommitCount.has_value());
}

TEST(GitFacts, EnumerationsReadOnlyTheirRawValues)
{
    for (const auto operation : allCases<GitOperationInProgress>()) {
        EXPECT_EQ(fromRaw<GitOperationInProgress>(toRaw(operation)), operation);
        EXPECT_EQ(displayName(operation), toRaw(operation));
    }
    EXPECT_EQ(toRaw(GitOperationInProgress::cherryPick), "cherry-pick");
    EXPECT_EQ(fromRaw<GitOperationInProgress>("cherryPick"), std::nullopt);

    for (const auto state : allCases<PullRequestState>())
        EXPECT_EQ(fromRaw<PullRequestState>(toRaw(state)), state);
    EXPECT_EQ(title(PullRequestState::merged), "Merged");
    EXPECT_EQ(fromRaw<PullRequestState>("Open"), std::nullopt);
}

TEST(PullRequestInfo, EncodesWithFieldNamesAndLeavesAbsentDatesOut)
{
    PullRequestInfo info{.number = 42, .title = "Fix", .state = PullRequestState::merged, .isDraft = false,
                         .url = "https://github.com/o/r/pull/42", .headRefName = "fix", .baseRefName = "main",
                         .mergedAt = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC)};
    const QJsonObject json = info.toJson();
    EXPECT_EQ(json.value("state").toString(), "merged");
    EXPECT_EQ(json.value("mergedAt").toString(), "2026-03-04T05:06:07Z");
    EXPECT_FALSE(json.contains("closedAt"));
    EXPECT_EQ(PullRequestInfo::fromJson(json), info);

    // The head's owner is kept where known; a record stored without it still loads.
    PullRequestInfo owned = info;
    owned.headRepositoryOwner = QString("dev");
    EXPECT_EQ(owned.toJson().value("headRepositoryOwner").toString(), "dev");
    EXPECT_EQ(PullRequestInfo::fromJson(owned.toJson()), owned);
    EXPECT_FALSE(json.contains("headRepositoryOwner"));
    // So is whether its head is a fork's; a record stored without it loads as not saying.
    for (const bool crossRepository : {false, true}) {
        PullRequestInfo told = owned;
        told.isCrossRepository = crossRepository;
        EXPECT_EQ(told.toJson().value("isCrossRepository"), QJsonValue(crossRepository));
        EXPECT_EQ(PullRequestInfo::fromJson(told.toJson()), told);
    }
    EXPECT_FALSE(owned.toJson().contains("isCrossRepository"));
    EXPECT_EQ(PullRequestInfo::fromJson(owned.toJson())->isCrossRepository, std::nullopt);

    QJsonObject unknownState = json;
    unknownState.insert("state", "reopened");
    EXPECT_EQ(PullRequestInfo::fromJson(unknownState), std::nullopt);
    QJsonObject missing = json;
    missing.remove("headRefName");
    EXPECT_EQ(PullRequestInfo::fromJson(missing), std::nullopt);
}

} // namespace
