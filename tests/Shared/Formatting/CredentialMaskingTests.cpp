#include "Services/Process/CommandInvocation.h"
#include "Shared/Errors/TallowmereError.h"
#include "Shared/Formatting/CredentialMasking.h"

#include <gtest/gtest.h>

namespace {

TEST(CredentialMasking, MasksTheUserInfoOfURLs)
{
    const std::pair<const char*, const char*> cases[]{
        {"https://user:token@github.com/org/repo.git", "https://***@github.com/org/repo.git"},
        {"https://ghp_abc123@github.com/org/repo", "https://***@github.com/org/repo"},
        {"fatal: unable to access 'https://u:p@host.example/r.git/': refused",
         "fatal: unable to access 'https://***@host.example/r.git/': refused"},
        {"ssh://git@host:22/r.git and http://a:b@c/d", "ssh://***@host:22/r.git and http://***@c/d"},
        {"https://user:pa@ss/word@host/r.git", "https://***@host/r.git"}, // an unescaped "@" or "/" in the token
        {"error: pathspec 'refs/heads/https://me:secret@h/x' did not match",
         "error: pathspec 'refs/heads/https://***@h/x' did not match"},
        // Every character user info may hold unencoded, the quote git puts around URLs too.
        {"https://alice:SEC'RET@h/x.git", "https://***@h/x.git"},
        {"fatal: unable to access 'https://al'ice:p(a)s$s!*+,;=&~@h/x.git/': refused",
         "fatal: unable to access 'https://***@h/x.git/': refused"},
        {"fatal: repository 'ssh://o'brien@host/r.git' not found", "fatal: repository 'ssh://***@host/r.git' not found"},
        {"{\"url\":\"https://tok'en@h/r\"}", "{\"url\":\"https://***@h/r\"}"},
        // Nothing to mask.
        {"git@github.com:org/repo.git", "git@github.com:org/repo.git"},
        {"https://github.com/org/repo.git", "https://github.com/org/repo.git"},
        {"mail me at someone@example.com", "mail me at someone@example.com"},
        {"https://***@github.com/org", "https://***@github.com/org"},
        {"", ""},
    };
    for (const auto& [text, masked] : cases)
        EXPECT_EQ(CredentialMasking::masked(text), masked) << text;
}

TEST(CredentialMasking, ErrorsAndCommandNamesNeverCarryTheToken)
{
    const QString url = "https://user:s3cr3t@example.com/org/repo.git";
    const TallowmereError errors[]{
        TallowmereError::commandFailed("git ls-remote " + url, 128, "fatal: could not read from " + url),
        TallowmereError::commandTimedOut("git ls-remote " + url, 20),
        TallowmereError::unsupportedRemote(url),
        TallowmereError::pushRejected("failed to push some refs to '" + url + "'"),
        TallowmereError::pushFailed("the remote origin refused the sign-in. Git said: fatal: Authentication failed for '" + url + "'"),
        TallowmereError::pullRequestCreationFailed("could not reach " + url),
        TallowmereError::repositoryUnreadable("/repo", "bad remote " + url),
        TallowmereError::worktreeRemovalFailed("/repo", "remote " + url),
        TallowmereError::commitHookFailed("hook fetched " + url),
        TallowmereError::commitSigningFailed("key server " + url),
    };
    for (const TallowmereError& error : errors) {
        const QString description = error.errorDescription();
        EXPECT_FALSE(description.contains("s3cr3t")) << description.toStdString();
        EXPECT_TRUE(description.contains("https://***@example.com/org/repo.git")) << description.toStdString();
    }

    // The command's name goes into the log line of every command and into time-out errors.
    const CommandInvocation invocation{"/usr/bin/git", {"ls-remote", url, "main"}};
    EXPECT_EQ(invocation.displayName(), "git ls-remote https://***@example.com/org/repo.git main");
}

} // namespace
