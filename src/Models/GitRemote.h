#pragma once

#include <QHashFunctions>
#include <QString>

#include <functional>
#include <optional>

// One remote of a repository.
struct GitRemote {
    QString name;
    // Empty when Git reports none.
    QString fetchURL;
    // The fetch URL when no separate push URL is set.
    QString pushURL;

    // The host of the push URL.
    std::optional<QString> host() const;
    // The push URL's host is the default GitHub host, a subdomain of it, or names "github"
    // anywhere (letter case as written).
    bool isGitHub() const;

    bool operator==(const GitRemote&) const = default;
};

size_t qHash(const GitRemote& remote, size_t seed = 0) noexcept;

template <> struct std::hash<GitRemote> {
    size_t operator()(const GitRemote& remote) const noexcept { return qHash(remote); }
};
