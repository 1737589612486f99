/*
 * Converts a StorageHistoryFile to and from JSON, and bundles the two converters with a size cap
 * for the JSON file store. Encoding writes the schema version and each sample in stored order.
 * Decoding needs an object with both keys, and on any error it returns an error text instead of a
 * partial file.
 */
#include "Persistence/StorageHistoryFile.h"

#include "Shared/Foundation/Json.h"

namespace {

QJsonValue encode(const StorageHistoryFile& file)
{
    QJsonArray samples;
    for (const auto& sample : file.samples)
        samples.append(toJson(sample));
    return QJsonObject{
        {QStringLiteral("schemaVersion"), QJsonValue(file.schemaVersion)},
        {QStringLiteral("samples"), samples},
    };
}

std::expected<StorageHistoryFile, QString> decode(const QJsonValue& document)
{
    if (!document.isObject())
        return std::unexpected(QStringLiteral("the document is not an object"));
    Json::ObjectReader reader(document.toObject());
    StorageHistoryFile file;
    file.schemaVersion = reader.int64(QStringLiteral("schemaVersion"));
    const QJsonArray samples = reader.array(QStringLiteral("samples"));
    // Both keys are read before the reader is checked, so one check covers a missing or mistyped
    // version or sample list.
    if (!reader.ok())
        return std::unexpected(reader.error());
    auto decoded = decodeObjectList<StorageHistorySample>(samples, storageHistorySampleFromJson, QStringLiteral("samples"));
    if (!decoded)
        return std::unexpected(decoded.error());
    file.samples = std::move(*decoded);
    return file;
}

} // namespace

JsonDocumentCoding<StorageHistoryFile> StorageHistoryFile::coding()
{
    // At most a few thousand samples of about a hundred bytes each.
    constexpr qint64 largestFile = 16 * 1024 * 1024;
    return {encode, decode, largestFile};
}
