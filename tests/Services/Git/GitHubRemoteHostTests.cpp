#include "Services/Git/GitHubRemoteHost.h"
#include "Services/Git/SshHostName.h"
#include "Services/Process/SystemProcessRunner.h"
#include "Support/UserSshConfig.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// What ssh's configuration makes of a host, as `ssh -G` prints it: the aliases below, every other
// host itself (in lower case).
std::optional<QString> sshConfigured(const QString& host)
{
    const QString lower = host.toLower();
    if (lower == "gh-work")
        return QString("github.com");
    if (lower == "gl-work" || lower == "github.com-mirror")
        return QString("gitlab.example.com");
    if (lower == "gh-443")
        return QString("ssh.github.com");
    return lower;
}

struct AddressCase {
    const char* address;
    // The host gh is signed in to that serves it; empty: none.
    QString signedIn;
    // The other host ssh takes it for.
    std::optional<QString> sshHost;
    // ssh is asked about the address's host.
    bool asksSsh;
};

} // namespace

// A remote's repository is on a GitHub host only where its address reaches one gh is signed in to:
// as written (any letter case), through an alias of the user's ssh configuration, over GitHub's ssh
// on port 443, or by an alias's name after such a host where ssh names no other. Hosts that only
// look like GitHub's (a domain under another, "mygithub.com"), GitLab servers and aliases ssh takes
// for them are not; ssh is asked only for an ssh address gh does not serve as written.
TEST(GitHubRemoteHost, OnlyAnAddressReachingAHostGhIsSignedInToIsOnGitHub)
{
    const QStringList signedIn{"github.com", "GHE.example.com"};
    const AddressCase cases[]{
        {"git@github.com:team/app.git", "github.com", {}, false},
        {"https://GitHub.com/team/app", "github.com", {}, false},
        {"git@ghe.example.com:team/app.git", "GHE.example.com", {}, false},
        {"ssh://git@ghe.example.com:2222/team/app.git", "GHE.example.com", {}, false},
        {"git@gitlab.example.com:team/app.git", "", {}, true},
        {"https://gitlab.example.com/team/app.git", "", {}, false},
        {"git@gh-work:team/app.git", "github.com", QString("github.com"), true},
        {"git@gl-work:team/app.git", "", QString("gitlab.example.com"), true},
        {"ssh://git@ssh.github.com:443/team/app.git", "github.com", {}, true},
        {"git@gh-443:team/app.git", "github.com", QString("ssh.github.com"), true},
        {"git@github.com-work:team/app.git", "github.com", {}, true},
        {"git@github.com_personal:team/app.git", "github.com", {}, true},
        {"git@ghe.example.com-ci:team/app.git", "GHE.example.com", {}, true},
        {"git@github.com-mirror:team/app.git", "", QString("gitlab.example.com"), true},
        {"git@github.com-work.example.org:team/app.git", "", {}, true},
        {"git@github.com.example.org:team/app.git", "", {}, true},
        {"git@mygithub.com:team/app.git", "", {}, true},
        {"https://github.com-work/team/app.git", "", {}, false},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.address);
        QStringList asked;
        const auto host = GitHubRemoteHost::of(c.address, signedIn, [&](const QString& name) {
            asked.append(name);
            return sshConfigured(name);
        });
        ASSERT_TRUE(host.has_value());
        EXPECT_EQ(host->signedIn.value_or(""), c.signedIn);
        EXPECT_EQ(host->sshHost, c.sshHost);
        EXPECT_EQ(asked, c.asksSsh ? QStringList{host->named} : QStringList());
    }

    // A local path names no host; where gh is signed in nowhere, no host is GitHub's.
    EXPECT_EQ(GitHubRemoteHost::of("/srv/git/app.git", signedIn, sshConfigured), std::nullopt);
    EXPECT_EQ(GitHubRemoteHost::of("git@github.com-work:team/app.git", {}, sshConfigured),
              (GitHubRemoteHost{"github.com-work", {}, {}}));
    // Without ssh's word, an alias's name alone still tells.
    EXPECT_EQ(GitHubRemoteHost::of("git@github.com-work:team/app.git", signedIn)->signedIn, QString("github.com"));
    EXPECT_EQ(GitHubRemoteHost::of("git@gh-work:team/app.git", signedIn)->signedIn, std::nullopt);
}

// The host gh is told a repository is on, whether gh lists its sign-ins or none: the one gh is
// signed in to that the address reaches; else ssh's for an alias (GitHub's ssh on port 443 being
// github.com), github.com for an alias named after it, or the host as named; never the host an
// alias's own name spells. gh's sign-ins are not asked for an address on github.com.
TEST(GitHubRemoteHost, GhIsToldTheHostTheAddressReaches)
{
    struct Case {
        const char* address;
        QStringList signedIn;
        std::optional<QString> told;
    };
    const QStringList withEnterprise{"github.com", "GHE.example.com"};
    const Case cases[]{
        {"git@github.com:team/app.git", {}, QString("github.com")},
        {"https://GitHub.com/team/app", withEnterprise, QString("github.com")},
        {"git@ghe.example.com:team/app.git", withEnterprise, QString("GHE.example.com")},
        {"git@gh-work:team/app.git", {}, QString("github.com")},
        {"git@gh-work:team/app.git", withEnterprise, QString("github.com")},
        {"git@gh-443:team/app.git", {}, QString("github.com")},
        {"git@github.com-work:team/app.git", {}, QString("github.com")},
        {"git@github.com-work:team/app.git", {"GHE.example.com"}, QString("github.com")},
        {"git@ghe.example.com-ci:team/app.git", withEnterprise, QString("GHE.example.com")},
        {"git@github.com-mirror:team/app.git", {}, QString("gitlab.example.com")},
        {"git@gitlab.example.com:team/app.git", withEnterprise, QString("gitlab.example.com")},
        {"https://ghe.example.com/team/app.git", {}, QString("ghe.example.com")},
        {"/srv/git/app.git", withEnterprise, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " signed in to " + c.signedIn.join(' ').toStdString());
        int askedForSignIns = 0;
        const auto told = GitHubRemoteHost::toldHostOf(
            c.address,
            [&] {
                ++askedForSignIns;
                return c.signedIn;
            },
            sshConfigured);
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(askedForSignIns, QString(c.address).contains("github.com:", Qt::CaseInsensitive)
                                           || QString(c.address).contains("github.com/", Qt::CaseInsensitive)
                                           || !c.told
                                       ? 0
                                       : 1);
    }
}

// The user's real ssh reads its configuration and prints the host an alias names, connecting
// nowhere. A host from a repository's address that is no plain name (an option, a "%" token of
// ssh's, a shell's word) is never handed to ssh.
TEST(SshHostName, SshNamesTheHostOfAnAliasAndIsHandedOnlyPlainNames)
{
    ASSERT_TRUE(UserSshConfig::sshInstalled());
    const QByteArray config = "Host gh-work\n"
                              "  HostName github.com\n"
                              "Host gl-*\n"
                              "  HostName gitlab.%h.example.com\n";
    const UserSshConfig ssh(config);
    SystemProcessRunner runner;

    EXPECT_EQ(SshHostName::resolved(runner, "gh-work"), QString("github.com"));
    // ssh's Host patterns are matched as written: ssh itself would not take this one for the alias.
    EXPECT_EQ(SshHostName::resolved(runner, "GH-Work"), QString("gh-work"));
    EXPECT_EQ(SshHostName::resolved(runner, "gl-a"), QString("gitlab.gl-a.example.com"));
    EXPECT_EQ(SshHostName::resolved(runner, "gitlab.example.com"), QString("gitlab.example.com"));
    EXPECT_EQ(ssh.calls(), (QStringList{"-G -- gh-work", "-G -- GH-Work", "-G -- gl-a", "-G -- gitlab.example.com"}));

    const QString marker = ssh.filePath("ran");
    for (const QString& host : {QString("-oProxyCommand=touch " + marker), QString("-G"), QString("gh-work;touch " + marker),
                                QString("%h"), QString("gh work"), QString("$(touch " + marker + ")"), QString()}) {
        SCOPED_TRACE(host.toStdString());
        EXPECT_FALSE(SshHostName::isPlainHost(host));
        EXPECT_EQ(SshHostName::resolved(runner, host), std::nullopt);
    }
    EXPECT_EQ(ssh.calls().size(), 4);
    EXPECT_FALSE(QFileInfo::exists(marker));
}
