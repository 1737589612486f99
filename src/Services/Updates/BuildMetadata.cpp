/*
 * Builds the metadata map from the compile-time values. Each key is inserted only when its value
 * is non-empty, so readers see an absent key rather than an empty text.
 */
#include "Services/Updates/BuildMetadata.h"

#include "BuildMetadataValues.h"

namespace BuildMetadata {

QVariantMap main()
{
    QVariantMap metadata;
    const auto put = [&](const QString& key, const char* value) {
        if (*value != '\0')
            metadata.insert(key, QString::fromUtf8(value));
    };
    put(shortVersionKey, TALLOWMERE_METADATA_SHORT_VERSION);
    put(buildVersionKey, TALLOWMERE_METADATA_BUILD_NUMBER);
    put(updateFeedURLKey, TALLOWMERE_METADATA_UPDATE_FEED_URL);
    put(updatePublicKeyKey, TALLOWMERE_METADATA_UPDATE_PUBLIC_KEY);
    return metadata;
}

} // namespace BuildMetadata
