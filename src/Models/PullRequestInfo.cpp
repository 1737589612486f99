/*
 * Writes a pull request record to JSON and reads one back. Optional facts are written only when
 * present, so a record stored before a fact was recorded reads it as absent. fromJson reads every
 * key, checks the reader once, and only then narrows the number to int.
 */
#include "Models/PullRequestInfo.h"

#include "Shared/Foundation/Json.h"

QJsonObject PullRequestInfo::toJson() const
{
    QJsonObject object{
        {QStringLiteral("number"), number},
        {QStringLiteral("title"), title},
        {QStringLiteral("state"), toRaw(state)},
        {QStringLiteral("isDraft"), isDraft},
        {QStringLiteral("url"), url},
        {QStringLiteral("headRefName"), headRefName},
        {QStringLiteral("baseRefName"), baseRefName},
    };
    // fromJson's optional reads turn a missing key back into an absent value.
    if (mergedAt)
        object.insert(QStringLiteral("mergedAt"), Json::dateString(*mergedAt));
    if (closedAt)
        object.insert(QStringLiteral("closedAt"), Json::dateString(*closedAt));
    if (headRefOid)
        object.insert(QStringLiteral("headRefOid"), *headRefOid);
    if (headRepositoryOwner)
        object.insert(QStringLiteral("headRepositoryOwner"), *headRepositoryOwner);
    // The stored value is the flag itself, so a known false stays distinct from an absent one.
    if (isCrossRepository)
        object.insert(QStringLiteral("isCrossRepository"), *isCrossRepository);
    return object;
}

std::optional<PullRequestInfo> PullRequestInfo::fromJson(const QJsonObject& object)
{
    Json::ObjectReader reader(object, QStringLiteral("pull request"));
    PullRequestInfo info;
    // The number is read as a 64-bit integer and range-checked below, so a value too large for int
    // rejects the record instead of wrapping.
    const qint64 number = reader.int64(QStringLiteral("number"));
    info.title = reader.string(QStringLiteral("title"));
    info.state = reader.enumeration<PullRequestState>(QStringLiteral("state"), fromRaw<PullRequestState>);
    info.isDraft = reader.boolean(QStringLiteral("isDraft"));
    info.url = reader.string(QStringLiteral("url"));
    info.headRefName = reader.string(QStringLiteral("headRefName"));
    info.baseRefName = reader.string(QStringLiteral("baseRefName"));
    info.mergedAt = reader.optionalDate(QStringLiteral("mergedAt"));
    info.closedAt = reader.optionalDate(QStringLiteral("closedAt"));
    info.headRefOid = reader.optionalString(QStringLiteral("headRefOid"));
    info.headRepositoryOwner = reader.optionalString(QStringLiteral("headRepositoryOwner"));
    info.isCrossRepository = reader.optionalBoolean(QStringLiteral("isCrossRepository"));
    if (!reader.ok())
        return std::nullopt;
    // This check runs only after the reader succeeds. For example, 3000000000 exceeds 2147483647
    // and yields no record.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return std::nullopt;
    info.number = static_cast<int>(number);
    return info;
}
