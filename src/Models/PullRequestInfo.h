#pragma once

#include "Models/PullRequestState.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// The pull request of a branch, as the GitHub service reports it.
struct PullRequestInfo {
    int number = 0;
    QString title;
    PullRequestState state = PullRequestState::open;
    // The draft flag as the service reports it.
    bool isDraft = false;
    // Its web address.
    QString url;
    QString headRefName;
    QString baseRefName;
    std::optional<QDateTime> mergedAt;
    std::optional<QDateTime> closedAt;
    // The commit the head branch was at: for a merged one, the last commit it proposed. Absent
    // where the service did not say.
    std::optional<QString> headRefOid;
    // The login of the owner of the repository its head branch is in (a fork's, or the base
    // repository's own). Absent where the service did not say.
    std::optional<QString> headRepositoryOwner;
    // Whether its head branch is in another repository than the one it was opened in (a fork's),
    // as gh's `isCrossRepository` says. Absent where the service did not say (a record stored before).
    std::optional<bool> isCrossRepository;

    bool operator==(const PullRequestInfo&) const = default;

    // Keys are the field names; an absent date, head commit, head owner or cross-repository flag is left out; the state is its raw value.
    QJsonObject toJson() const;
    // Absent when a key is missing, has the wrong type, or the state is unknown.
    static std::optional<PullRequestInfo> fromJson(const QJsonObject& object);
};
