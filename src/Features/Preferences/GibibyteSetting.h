#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One byte-count setting of the settings store (`key` names its property) as a gibibyte field shows and
// stores it. The count never passes through a JavaScript number, which holds whole bytes exactly
// only up to 2^53 and turned a count past the 64-bit range into a negative one: the field reads
// `text` and hands back what the user typed.
class GibibyteSetting : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    // The stored count in gibibytes, with at most one fraction digit.
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    // Why the last amount typed was not stored; empty when it was (or was no number at all, which
    // changes nothing without a word).
    Q_PROPERTY(QString refusal READ refusal NOTIFY refusalChanged)

public:
    using QObject::QObject;

    QObject* settings() const { return m_settings; }
    void setSettings(QObject* settings);
    QString key() const { return m_key; }
    void setKey(const QString& key);
    qint64 bytes() const;
    QString text() const;
    QString refusal() const { return m_refusal; }

    // Stores the amount `typed` when it is a number of zero or more that fits; a count equal to the stored one is
    // not written again.
    Q_INVOKABLE void commit(const QString& typed);

    static QString tooLargeText();
    static QString belowZeroText();

signals:
    void settingsChanged();
    void keyChanged();
    void textChanged();
    void refusalChanged();

private:
    void follow();
    void setRefusal(const QString& refusal);

    QPointer<QObject> m_settings;
    QString m_key;
    QMetaObject::Connection m_notify;
    QString m_refusal;
};
