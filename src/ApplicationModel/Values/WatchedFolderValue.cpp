/*
 * Implements the WatchedFolderValue getters that need more than a plain read. The optional limits,
 * scan facts and snooze time become QML null when absent, through QmlValue::of. The level and size
 * text are derived from the folder when they are read.
 */
#include "ApplicationModel/Values/WatchedFolderValue.h"

#include "ApplicationModel/Values/QmlValue.h"
#include "Shared/Formatting/ByteFormatting.h"

QString WatchedFolderValue::id() const
{
    // Prints the UUID without braces and in upper case, as CleanupReceiptValue does, so ids read
    // the same in both places.
    return m_folder.id.toString(QUuid::WithoutBraces).toUpper();
}

QVariant WatchedFolderValue::warningBytes() const { return QmlValue::of(m_folder.warningBytes); }
QVariant WatchedFolderValue::criticalBytes() const { return QmlValue::of(m_folder.criticalBytes); }
QVariant WatchedFolderValue::lastScanAt() const { return QmlValue::of(m_folder.lastScanAt); }
QVariant WatchedFolderValue::lastKnownSizeBytes() const { return QmlValue::of(m_folder.lastKnownSizeBytes); }
QVariant WatchedFolderValue::previousSizeBytes() const { return QmlValue::of(m_folder.previousSizeBytes); }
// Asks the folder for its change since the last scan, and reads null whenever that returns no
// value.
QVariant WatchedFolderValue::changeSinceLastScan() const { return QmlValue::of(m_folder.changeSinceLastScan()); }
QVariant WatchedFolderValue::lastScanError() const { return QmlValue::of(m_folder.lastScanError); }
QVariant WatchedFolderValue::snoozedUntil() const { return QmlValue::of(m_folder.snoozedUntil); }

QString WatchedFolderValue::level() const
{
    // The folder works out its own level, and this only turns it into its raw string.
    return toRaw(m_folder.level());
}

QString WatchedFolderValue::sizeText() const
{
    // Returns an empty string, not null, when no size is known yet. A QML binding shows nothing
    // rather than "null".
    return m_folder.lastKnownSizeBytes ? ByteFormatting::estimatedString(*m_folder.lastKnownSizeBytes) : QString();
}
