#pragma once

#include "Services/Updates/BuildMetadata.h"

#include <QString>

// The program's version for display.
namespace AppVersion {
// The short version string, "0.0.0" when the metadata has no text for it.
QString shortVersion(const QVariantMap& metadata = BuildMetadata::main());
// The build number, "0" when the metadata has no text for it.
QString build(const QVariantMap& metadata = BuildMetadata::main());
// "1.2.0 (42)".
QString display(const QVariantMap& metadata = BuildMetadata::main());
} // namespace AppVersion
