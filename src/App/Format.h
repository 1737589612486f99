#pragma once

#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The texts and symbol names of the core's values for QML: byte counts and dates in the program's
// one voice, and the titles of the enumerations the model hands over as raw values. An unknown raw
// value gives an empty text. The tints of levels and dispositions are the Theme's.
class Format : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The product's name, for the texts that name it.
    Q_PROPERTY(QString productName READ productName CONSTANT)

public:
    using QObject::QObject;

    QString productName() const;

    Q_INVOKABLE QString bytes(qint64 bytes) const;
    // "~" and the count: a measured size is an estimate.
    Q_INVOKABLE QString estimatedBytes(qint64 bytes) const;
    Q_INVOKABLE QString signedBytes(qint64 delta) const;
    Q_INVOKABLE QString percent(double fraction) const;
    // A date, or null/undefined for "Never".
    Q_INVOKABLE QString absoluteDate(const QVariant& date) const;
    // Measured from `now` when given (bind it to AppModel.now, so the text moves on), else from the
    // system clock.
    Q_INVOKABLE QString relativeDate(const QVariant& date, const QVariant& now = {}) const;

    // The path of the local file a file URL names (as a file dialog gives it), or that a URL without
    // a scheme holds as its absolute path (as Qt's save dialog gives a typed name); empty for any
    // other URL.
    Q_INVOKABLE QString localPath(const QUrl& url) const;
    // The file a save dialog's answer names, with the folder the dialog showed: a picked file as it
    // is; a typed full path as typed (Qt's own dialog answers "<folder shown>/<typed text>"), and a
    // typed "~/" path in the home folder.
    Q_INVOKABLE QString savedFilePath(const QUrl& chosen, const QUrl& folderShown) const;
    // The file URL of `fileName` in the user's home folder, where a save panel starts.
    Q_INVOKABLE QUrl homeFileUrl(const QString& fileName) const;

    Q_INVOKABLE QString storageLevelTitle(const QString& raw) const;
    Q_INVOKABLE QString storageLevelSymbol(const QString& raw) const;
    Q_INVOKABLE QString dispositionTitle(const QString& raw) const;
    Q_INVOKABLE QString dispositionSymbol(const QString& raw) const;
    // The disposition of a safety verdict, as a raw value.
    Q_INVOKABLE QString safetyDisposition(const QString& safetyRaw) const;
    Q_INVOKABLE QString safetyExplanation(const QString& safetyRaw) const;
    Q_INVOKABLE QString cleanupStageTitle(const QString& raw) const;
    Q_INVOKABLE QString cleanupOutcomeTitle(const QString& raw) const;
    Q_INVOKABLE QString worktreeSourceTitle(const QString& raw) const;
    Q_INVOKABLE QString thresholdModeTitle(const QString& raw) const;
    Q_INVOKABLE QString ignoredEntryClassTitle(const QString& raw) const;
    Q_INVOKABLE QString pullRequestStateTitle(const QString& raw) const;
};
