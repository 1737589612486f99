/*
 * Binds a QML gibibyte field to one qint64 property of a settings object, which it finds by name
 * through Qt's meta-object system. setSettings and setKey both run follow(), which re-wires the
 * property's notify signal to textChanged so that text() is read again whenever the stored count
 * changes elsewhere. text() formats bytes() through PreferenceValues. commit() parses the typed
 * text with TypedGibibytes, sets refusal to a message or to empty, and writes the property only
 * for a count of zero or more that differs from the stored one.
 */
#include "Features/Preferences/GibibyteSetting.h"

#include "Features/Preferences/PreferenceValues.h"
#include "Features/Preferences/TypedGibibytes.h"

#include <QLocale>
#include <QMetaProperty>

namespace {

// Gives an invalid property for a null object, an empty key, or a name with no property:
// indexOfProperty returns -1 and property(-1) is invalid, so callers need to check only isValid().
QMetaProperty propertyOf(const QObject* object, const QString& key)
{
    if (!object || key.isEmpty())
        return {};
    const QMetaObject* meta = object->metaObject();
    return meta->property(meta->indexOfProperty(key.toLatin1().constData()));
}

} // namespace

void GibibyteSetting::setSettings(QObject* settings)
{
    if (m_settings == settings)
        return;
    m_settings = settings;
    follow();
    emit settingsChanged();
}

void GibibyteSetting::setKey(const QString& key)
{
    if (m_key == key)
        return;
    m_key = key;
    follow();
    emit keyChanged();
}

void GibibyteSetting::follow()
{
    // Cuts the link to the previous object or key first; otherwise the old property would keep
    // firing textChanged after a switch.
    disconnect(m_notify);
    const QMetaProperty property = propertyOf(m_settings, m_key);
    if (property.isValid() && property.hasNotifySignal()) {
        // The notify signal is a QMetaMethod, so the target must be one too: connect takes
        // QMetaMethod pairs.
        const QMetaMethod changed = metaObject()->method(metaObject()->indexOfSignal("textChanged()"));
        m_notify = connect(m_settings.data(), property.notifySignal(), this, changed);
    }
    // Emitted even without a notify signal, since a new object or key can change the shown value.
    emit textChanged();
}

qint64 GibibyteSetting::bytes() const
{
    const QMetaProperty property = propertyOf(m_settings, m_key);
    // No object or no such property reads as 0 bytes, which shows as "0".
    return property.isValid() ? property.read(m_settings.data()).toLongLong() : 0;
}

QString GibibyteSetting::text() const
{
    return PreferenceValues::gibibytesText(bytes());
}

void GibibyteSetting::commit(const QString& typed)
{
    const TypedGibibytes amount = TypedGibibytes::read(typed);
    switch (amount.kind) {
    case TypedGibibytes::Kind::notANumber:
        setRefusal({});
        return;
    case TypedGibibytes::Kind::tooLarge:
        setRefusal(tooLargeText());
        return;
    case TypedGibibytes::Kind::bytes:
        if (amount.bytes < 0) {
            setRefusal(belowZeroText());
            return;
        }
        setRefusal({});
        // Comparing with the stored count skips a write that would fire the notify signal for
        // nothing. For example, typing "1" while 1073741824 is stored writes nothing.
        if (const QMetaProperty property = propertyOf(m_settings, m_key); property.isValid() && amount.bytes != bytes())
            property.write(m_settings.data(), QVariant::fromValue(amount.bytes));
        return;
    }
}

QString GibibyteSetting::tooLargeText()
{
    // 2^33 GiB is 8,589,934,592 GiB, which is 2^63 bytes, the first count past qint64; QLocale
    // adds the user's group separators.
    return QStringLiteral("Too large to store: enter less than %1 GiB.").arg(QLocale().toString(qint64(1) << 33));
}

QString GibibyteSetting::belowZeroText()
{
    return QStringLiteral("Below zero: enter 0 GiB or more.");
}

void GibibyteSetting::setRefusal(const QString& refusal)
{
    // Keeps refusalChanged quiet when one commit after another ends in the same refusal.
    if (m_refusal == refusal)
        return;
    m_refusal = refusal;
    emit refusalChanged();
}
