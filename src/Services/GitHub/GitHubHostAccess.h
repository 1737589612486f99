// GitHub: how gh's calls about one repository reach the host that repository is on.
#pragma once

#include "Services/Process/CommandInvocation.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Every call about a repository tells gh its host as GH_HOST, github.com included, and never leaves
// it to the user's environment: "<owner>/<name>" alone names a repository on the host GH_HOST names,
// and gh takes a folder's repository only from remotes on that host, so a GH_HOST exported for a
// company's GitHub Enterprise server would have gh ask that server, with its token there, about a
// same-named repository. Where no host is given, GH_HOST is taken out and gh goes by its own default.
//
// Tokens reach only hosts the user signed in to: a repository's remote can name any host (one that
// merely contains "github", say), so a host other than github.com counts as signed in only where
// `gh auth status` listed it; for any other the enterprise tokens of the user's environment are left
// out (gh sends GH_TOKEN to github.com alone), and the repository is not named with that host, so
// gh, finding no sign-in there, says so.
struct GitHubHostAccess {
    // Set as GH_HOST; absent: taken out of the environment.
    std::optional<QString> ghHost;
    bool withholdsEnterpriseTokens = false;

    // The hosts gh is signed in to; asked only for a host other than github.com.
    using SignedInHosts = std::function<QStringList()>;

    // How gh reaches `host` (as a repository's address names it, an alias resolved).
    static GitHubHostAccess of(const std::optional<QString>& host, const SignedInHosts& signedInHosts);

    // The host a repository is named with ("<host>/<owner>/<name>", `gh api --hostname`): one gh is
    // signed in to, other than github.com, which "<owner>/<name>" alone names.
    std::optional<QString> namedHost() const;
    // Sets GH_HOST in `environment`, or takes it out, and takes the enterprise tokens out where they
    // are withheld.
    void applyTo(EnvironmentMap& environment) const;

    bool operator==(const GitHubHostAccess&) const = default;
};
