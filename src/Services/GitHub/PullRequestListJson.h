// GitHub: a JSON list of pull requests, as gh prints it, read whole or not at all.
#pragma once

#include "Models/PullRequestInfo.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>

#include <optional>

namespace PullRequestListJson {

// Each item of the JSON array `json` read by `decode`, in order; absent where `json` is no array or
// any item cannot be read: a list with one item left out is not the list gh gave.
std::optional<QList<PullRequestInfo>> read(const QByteArray& json, std::optional<PullRequestInfo> (*decode)(const QJsonValue&));

} // namespace PullRequestListJson
