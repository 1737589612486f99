#include "App/AccessibleButtons.h"

#include <QAccessible>
#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>

namespace {

// Beside each fitted button: presses it when the accessibility press action comes, and keeps its
// accessible name free of mnemonics.
class ButtonAccess : public QObject {
    Q_OBJECT

public:
    ButtonAccess(QObject* button, QObject* attached) : QObject(button), m_button(button), m_attached(attached)
    {
        connect(attached, SIGNAL(pressAction()), this, SLOT(press()));
        connect(button, SIGNAL(textChanged()), this, SLOT(rename()));
        rename();
    }

public slots:
    void press()
    {
        if (!m_button->property("enabled").toBool() || !m_button->property("visible").toBool())
            return;
        // What a click does: a checkable button changes its state first.
        if (m_button->property("checkable").toBool()) {
            QMetaObject::invokeMethod(m_button, "toggle");
            QMetaObject::invokeMethod(m_button, "toggled");
        }
        QMetaObject::invokeMethod(m_button, "clicked");
    }

    // Only a name the button took from its own text: one set in QML stays as it is.
    void rename()
    {
        const QString text = m_button->property("text").toString();
        const QString name = m_attached->property("name").toString();
        if (text.contains(u'&') && (name == text || name.isEmpty()))
            m_attached->setProperty("name", AccessibleButtons::withoutMnemonic(text));
    }

private:
    QObject* m_button;
    QObject* m_attached;
};

// The button's Accessible attached object, made when the button has none yet.
QObject* accessibleAttached(QObject* button)
{
    const auto find = [button]() -> QObject* {
        for (QObject* child : button->children()) {
            if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
                return child;
        }
        return nullptr;
    };
    if (QObject* attached = find())
        return attached;
    // Reading an attached property through QML makes the attached object.
    QQmlProperty(button, QStringLiteral("Accessible.name"), qmlContext(button)).read();
    return find();
}

QAccessibleInterface* fitButton(const QString&, QObject* object)
{
    constexpr const char* fitted = "_tallowmereAccessibleButton";
    if (!object || !object->inherits("QQuickAbstractButton") || object->property(fitted).toBool())
        return nullptr;
    object->setProperty(fitted, true);
    if (QObject* attached = accessibleAttached(object))
        new ButtonAccess(object, attached);
    // Qt Quick's own factory makes the interface.
    return nullptr;
}

} // namespace

namespace AccessibleButtons {

void install()
{
    // Factories are asked newest first.
    QAccessible::installFactory(fitButton);
}

QString withoutMnemonic(const QString& text)
{
    QString read;
    read.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        read.append(text[i]);
    }
    return read;
}

} // namespace AccessibleButtons

#include "AccessibleButtons.moc"
