/*
 * Wraps one WatchedFolder as a read-only QML value type. Plain fields are returned straight from
 * the folder. The optional fields, the computed change and the level are produced in the matching
 * .cpp file. Every getter reads the same stored folder, so a value never changes after it is
 * built. folder() gives C++ code the whole record back.
 */
#pragma once

#include "Models/WatchedFolder.h"

#include <QtQml/qqmlregistration.h>
#include <QVariant>

// One watched folder with its own limits and the state of its last scan; absent fields are null.
class WatchedFolderValue {
    Q_GADGET
    QML_VALUE_TYPE(watchedFolder)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString displayName READ displayName CONSTANT)
    Q_PROPERTY(QString path READ path CONSTANT)
    Q_PROPERTY(bool isEnabled READ isEnabled CONSTANT)
    Q_PROPERTY(QVariant warningBytes READ warningBytes CONSTANT)
    Q_PROPERTY(QVariant criticalBytes READ criticalBytes CONSTANT)
    Q_PROPERTY(bool growthAlertEnabled READ growthAlertEnabled CONSTANT)
    Q_PROPERTY(QVariant lastScanAt READ lastScanAt CONSTANT)
    Q_PROPERTY(QVariant lastKnownSizeBytes READ lastKnownSizeBytes CONSTANT)
    Q_PROPERTY(QVariant previousSizeBytes READ previousSizeBytes CONSTANT)
    Q_PROPERTY(QVariant changeSinceLastScan READ changeSinceLastScan CONSTANT)
    Q_PROPERTY(QVariant lastScanError READ lastScanError CONSTANT)
    Q_PROPERTY(QVariant snoozedUntil READ snoozedUntil CONSTANT)
    Q_PROPERTY(QString level READ level CONSTANT)
    Q_PROPERTY(QString sizeText READ sizeText CONSTANT)

public:
    WatchedFolderValue() = default;
    // Moves the folder in, so the value owns its own copy.
    explicit WatchedFolderValue(WatchedFolder folder) : m_folder(std::move(folder)) {}

    // Written without braces and in upper case.
    QString id() const;
    QString displayName() const { return m_folder.displayName; }
    QString path() const { return m_folder.path; }
    bool isEnabled() const { return m_folder.isEnabled; }
    // Null when the folder has no limit of its own.
    QVariant warningBytes() const;
    QVariant criticalBytes() const;
    bool growthAlertEnabled() const { return m_folder.growthAlertEnabled; }
    QVariant lastScanAt() const;
    QVariant lastKnownSizeBytes() const;
    QVariant previousSizeBytes() const;
    QVariant changeSinceLastScan() const;
    QVariant lastScanError() const;
    QVariant snoozedUntil() const;
    // The raw string of the level the folder computes.
    QString level() const;
    // "~" and the last known size; empty before the first scan.
    QString sizeText() const;

    // For C++ callers that need fields with no QML property.
    const WatchedFolder& folder() const { return m_folder; }
    // Compares the whole folder, so a change in any field, scan state included, makes two values
    // unequal.
    bool operator==(const WatchedFolderValue&) const = default;

private:
    // The only state; every getter reads from it.
    WatchedFolder m_folder;
};
