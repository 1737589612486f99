#include "Services/Git/SignInWait.h"
#include "Services/Process/SystemProcessRunner.h"
#include "Support/GitSandbox.h"

#include <gtest/gtest.h>

namespace {

// Whether a credential helper may be what git waited on is read from the settings as git matches
// them to the address: the helper of another host, a reset, or an ssh address name none.
TEST(SignInWait, AHelperIsNamedWhereGitWouldAskOneForTheAddress)
{
    struct Case {
        const char* name;
        QList<QStringList> settings;
        QString url;
        bool asked;
    };
    const Case cases[]{
        {"no helper", {}, "https://forge.example/p.git", false},
        {"a helper for every address", {{"credential.helper", "cache"}}, "https://forge.example/p.git", true},
        {"a helper for this host", {{"credential.https://forge.example.helper", "store"}}, "https://forge.example/p.git", true},
        {"a helper for another host", {{"credential.https://other.example.helper", "store"}}, "https://forge.example/p.git", false},
        {"a helper reset by an empty one", {{"credential.helper", "cache"}, {"credential.helper", ""}},
         "http://forge.example/p.git", false},
        {"an ssh address", {{"credential.helper", "cache"}}, "ssh://forge.example/p.git", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GitSandbox sandbox;
        const QString repository = sandbox.makeRepository("repo");
        for (const QStringList& setting : c.settings)
            sandbox.git(repository, {"config", "--add", setting[0], setting[1]});
        const GitCommandRunner git(std::make_shared<SystemProcessRunner>(), GitSandbox::gitPath());

        EXPECT_EQ(SignInWait::helperAsked(git, repository, c.url), c.asked);
    }
}

} // namespace
