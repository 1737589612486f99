/*
 * Reads the version and build number from the build metadata, falling back to fixed text when a
 * key is missing or holds a non-string, and joins them for display.
 */
#include "Services/Updates/AppVersion.h"

namespace {
QString textOr(const QVariantMap& metadata, const QString& key, const QString& fallback)
{
    const QVariant value = metadata.value(key);
    // Only a QString counts, so a number stored under the key also falls back; an empty string is
    // kept as it is.
    return value.typeId() == QMetaType::QString ? value.toString() : fallback;
}
} // namespace

namespace AppVersion {

QString shortVersion(const QVariantMap& metadata)
{
    return textOr(metadata, BuildMetadata::shortVersionKey, QStringLiteral("0.0.0"));
}

QString build(const QVariantMap& metadata)
{
    return textOr(metadata, BuildMetadata::buildVersionKey, QStringLiteral("0"));
}

QString display(const QVariantMap& metadata)
{
    return shortVersion(metadata) + QStringLiteral(" (") + build(metadata) + u')';
}

} // namespace AppVersion
