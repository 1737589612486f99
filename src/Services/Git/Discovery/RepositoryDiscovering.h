// Git discovery: how the catalog finds the Git repositories beneath watched folders.
#pragma once

#include <QString>
#include <QStringList>

#include <stop_token>

// Finds the Git repositories beneath folders. Calls block and are safe from any thread.
class RepositoryDiscovering {
public:
    virtual ~RepositoryDiscovering() = default;

    // The folders holding ".git" beneath every root, root by root and breadth-first within
    // each, without repeats. Never fails. A requested stop is honoured between roots: what
    // was found so far is returned.
    virtual QStringList discoverRepositories(const QStringList& roots, int maxDepth,
                                             std::stop_token stop = {}) const = 0;
};
