// GitHub: reads every item of a JSON list of pull requests, or none.
#include "Services/GitHub/PullRequestListJson.h"

#include <QJsonArray>
#include <QJsonDocument>

std::optional<QList<PullRequestInfo>> PullRequestListJson::read(const QByteArray& json,
                                                                std::optional<PullRequestInfo> (*decode)(const QJsonValue&))
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // fromJson gives a null document for bytes that do not parse. Malformed input and a JSON
    // object both end here as absent, never as an empty list.
    if (!document.isArray())
        return std::nullopt;
    QList<PullRequestInfo> pullRequests;
    for (const QJsonValue& value : document.array()) {
        auto item = decode(value);
        if (!item)
            return std::nullopt;
        // The decoded item is moved out of its optional, so its strings are not copied.
        pullRequests.append(*std::move(item));
    }
    return pullRequests;
}
