// GitHub: reads the REST API's pull requests as gh's own list names them.
#include "Services/GitHub/RestPullRequests.h"

#include "Services/GitHub/PullRequestListJson.h"
#include "Shared/Foundation/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

namespace {

// "<owner>/<name>" and the owner's login of a repository object of GitHub's REST API; absent where
// it is null (a deleted fork) or cannot be read.
std::optional<std::pair<QString, QString>> restRepository(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonValue fullName = value.toObject().value(QStringLiteral("full_name"));
    const QJsonValue owner = value.toObject().value(QStringLiteral("owner"));
    // A missing or non-object owner yields an undefined value, which fails the string check below,
    // so the repository reads as absent.
    const QJsonValue login = owner.isObject() ? owner.toObject().value(QStringLiteral("login")) : QJsonValue();
    if (!fullName.isString() || !login.isString())
        return std::nullopt;
    return std::pair{fullName.toString(), login.toString()};
}

// One pull request of the REST API's list ("repos/<owner>/<name>/pulls"), as gh's own list names it.
std::optional<PullRequestInfo> decodeRestItem(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    // All required top-level fields are read before ok() is asked once. When it reports a failure,
    // none of the values read is used.
    Json::ObjectReader reader(value.toObject(), QStringLiteral("pull request"));
    PullRequestInfo info;
    const qint64 number = reader.int64(QStringLiteral("number"));
    info.title = reader.string(QStringLiteral("title"));
    // The state is lower-cased, so "OPEN" and "open" match alike. Any state other than open is
    // treated as closed or merged below.
    const QString state = reader.string(QStringLiteral("state")).toLower();
    info.isDraft = reader.optionalBoolean(QStringLiteral("draft")).value_or(false);
    info.url = reader.string(QStringLiteral("html_url"));
    info.mergedAt = reader.optionalDate(QStringLiteral("merged_at"));
    info.closedAt = reader.optionalDate(QStringLiteral("closed_at"));
    const QJsonObject head = reader.object(QStringLiteral("head"));
    const QJsonObject base = reader.object(QStringLiteral("base"));
    if (!reader.ok())
        return std::nullopt;
    // Head and base get readers of their own, labelled after them. These are made only once the
    // outer reader has accepted both as objects.
    Json::ObjectReader headReader(head, QStringLiteral("head"));
    Json::ObjectReader baseReader(base, QStringLiteral("base"));
    info.headRefName = headReader.string(QStringLiteral("ref"));
    info.headRefOid = headReader.optionalString(QStringLiteral("sha"));
    info.baseRefName = baseReader.string(QStringLiteral("ref"));
    // Either side's repo may be null. A null head repo is allowed, but a null base repo drops the
    // pull request.
    const auto headRepository = restRepository(head.value(QStringLiteral("repo")));
    const auto baseRepository = restRepository(base.value(QStringLiteral("repo")));
    // The number is read as 64-bit and kept only when it fits in an int. For example, 3000000000
    // exceeds 2147483647, so the item is dropped rather than wrapped.
    if (!headReader.ok() || !baseReader.ok() || !baseRepository || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return std::nullopt;
    info.number = static_cast<int>(number);
    // A head repository that is gone was a fork's.
    if (headRepository)
        info.headRepositoryOwner = headRepository->second;
    // Head "Alice/Repo" against base "alice/repo" compares equal, so isCrossRepository is false. A
    // missing head repository always counts as cross-repository.
    info.isCrossRepository =
        !headRepository || headRepository->first.compare(baseRepository->first, Qt::CaseInsensitive) != 0;
    // An open draft becomes draft. A non-open pull request is merged exactly when merged_at was
    // present, so a closed draft reads as closed.
    if (state == QLatin1String("open"))
        info.state = info.isDraft ? PullRequestState::draft : PullRequestState::open;
    else
        info.state = info.mergedAt ? PullRequestState::merged : PullRequestState::closed;
    return info;
}

} // namespace

std::optional<QList<PullRequestInfo>> RestPullRequests::decodeList(const QByteArray& json)
{
    // Each item goes through decodeRestItem in order; one item that fails makes the whole answer
    // absent.
    return PullRequestListJson::read(json, decodeRestItem);
}

std::optional<std::pair<QString, QString>> RestPullRequests::decodeRepository(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Anything but a JSON object, including bytes that do not parse, becomes an undefined value,
    // which restRepository turns into absent.
    return restRepository(document.isObject() ? QJsonValue(document.object()) : QJsonValue());
}
