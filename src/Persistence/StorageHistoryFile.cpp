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
    if (!reader.ok())
        return std::unexpected(reader.error());
    file.samples.reserve(static_cast<std::size_t>(samples.size()));
    for (qsizetype index = 0; index < samples.size(); ++index) {
        if (!samples.at(index).isObject())
            return std::unexpected(QStringLiteral("samples[%1]: not an object").arg(index));
        auto sample = storageHistorySampleFromJson(samples.at(index).toObject());
        if (!sample)
            return std::unexpected(QStringLiteral("samples[%1].%2").arg(index).arg(sample.error()));
        file.samples.push_back(*sample);
    }
    return file;
}

} // namespace

JsonDocumentCoding<StorageHistoryFile> StorageHistoryFile::coding()
{
    return {encode, decode};
}
