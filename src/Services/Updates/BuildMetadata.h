#pragma once

#include <QString>
#include <QVariantMap>

// What the build wrote into the program about itself: its version and, when the builder gave
// them, the update feed and the key that verifies updates. Read as a dictionary, so code that
// reads it treats a missing or mistyped value the same way whatever its source.
namespace BuildMetadata {

inline const QString shortVersionKey = QStringLiteral("CFBundleShortVersionString");
inline const QString buildVersionKey = QStringLiteral("CFBundleVersion");
// Named after the build options that set them.
inline const QString updateFeedURLKey = QStringLiteral("TALLOWMERE_UPDATE_FEED_URL");
inline const QString updatePublicKeyKey = QStringLiteral("TALLOWMERE_UPDATE_PUBLIC_KEY");

// The metadata of this build. Options the builder left empty are absent.
QVariantMap main();

} // namespace BuildMetadata
