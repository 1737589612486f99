/*
 * Lists each candidate's path, in the order the candidates are given, so tests can compare results
 * as plain strings.
 */
#pragma once

#include "Services/BuildOutput/CleanupCandidate.h"

#include <QStringList>

#include <vector>

// The candidates' paths, in their order.
inline QStringList pathsOf(const std::vector<CleanupCandidate>& candidates)
{
    QStringList paths;
    for (const auto& candidate : candidates)
        paths.append(candidate.path);
    return paths;
}
