/*
 * Converts a WatchedFolderFile to and from JSON for the file store. Folders become an array,
 * samples an object keyed by folder path, and pinned paths a string array. Decoding reads all four
 * keys before one error check, then decodes the folders and each sample list. It returns the first
 * error text and never a partially filled file.
 */
#include "Persistence/WatchedFolderFile.h"

#include "Shared/Foundation/Json.h"

namespace {

QJsonValue encode(const WatchedFolderFile& file)
{
    QJsonArray folders;
    for (const auto& folder : file.folders)
        folders.append(toJson(folder));
    QJsonObject samples;
    for (const auto& [path, list] : file.samples) {
        QJsonArray encoded;
        for (const auto& sample : list)
            encoded.append(toJson(sample));
        samples.insert(path, encoded);
    }
    return QJsonObject{
        {QStringLiteral("schemaVersion"), QJsonValue(file.schemaVersion)},
        {QStringLiteral("folders"), folders},
        {QStringLiteral("samples"), samples},
        {QStringLiteral("pinnedWorktreePaths"), QJsonArray::fromStringList(file.pinnedWorktreePaths)},
    };
}

std::expected<WatchedFolderFile, QString> decode(const QJsonValue& document)
{
    if (!document.isObject())
        return std::unexpected(QStringLiteral("the document is not an object"));
    Json::ObjectReader reader(document.toObject());
    WatchedFolderFile file;
    file.schemaVersion = reader.int64(QStringLiteral("schemaVersion"));
    const QJsonArray folders = reader.array(QStringLiteral("folders"));
    const QJsonObject samples = reader.object(QStringLiteral("samples"));
    file.pinnedWorktreePaths = reader.stringArray(QStringLiteral("pinnedWorktreePaths"));
    if (!reader.ok())
        return std::unexpected(reader.error());

    auto decodedFolders = decodeObjectList<WatchedFolder>(folders, watchedFolderFromJson, QStringLiteral("folders"));
    if (!decodedFolders)
        return std::unexpected(decodedFolders.error());
    file.folders = std::move(*decodedFolders);

    for (auto it = samples.constBegin(); it != samples.constEnd(); ++it) {
        // The context names the failing path, for example "samples./home/u/Code: not an array".
        const QString context = QStringLiteral("samples.%1").arg(it.key());
        // A key whose value is not an array fails the whole document; it is not skipped.
        if (!it.value().isArray())
            return std::unexpected(context + QStringLiteral(": not an array"));
        auto list = decodeObjectList<SizeSample>(it.value().toArray(), sizeSampleFromJson, context);
        if (!list)
            return std::unexpected(list.error());
        file.samples.emplace(it.key(), std::move(*list));
    }
    return file;
}

} // namespace

JsonDocumentCoding<WatchedFolderFile> WatchedFolderFile::coding()
{
    // The folders the user added, a day of samples for each, and the pinned paths.
    constexpr qint64 largestFile = 32 * 1024 * 1024;
    return {encode, decode, largestFile};
}
