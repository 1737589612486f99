#include "App/ReturnPressesButtons.h"

#include "App/ApplicationEventFilter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

class ReturnFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease
            && event->type() != QEvent::ShortcutOverride)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        auto* window = qobject_cast<QQuickWindow*>(watched);
        if (!window && event->type() == QEvent::ShortcutOverride) {
            // Sent to the window, or straight to the item with the focus.
            if (auto* item = qobject_cast<QQuickItem*>(watched); item && item->hasActiveFocus())
                window = item->window();
        }
        if (!window)
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // A Return shortcut (a sheet's default action) is tried before the key reaches the
            // window: a focused button claims the key first, so that the press comes through.
            if (!hasButtonFocused(*window) || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
                return false;
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyRelease) {
            // The release of a Return that pressed a button belongs to that press.
            const bool ours = m_pressing;
            if (!key->isAutoRepeat())
                m_pressing = false;
            return ours;
        }
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (!hasButtonFocused(*window))
            return false;
        if (key->isAutoRepeat())
            return true;
        m_pressing = true;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(window, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(window, &release);
        return true;
    }

private:
    static bool hasButtonFocused(const QQuickWindow& window)
    {
        const QQuickItem* focused = window.activeFocusItem();
        return focused && focused->inherits("QQuickAbstractButton") && focused->isEnabled() && focused->isVisible();
    }

    bool m_pressing = false;
};

} // namespace

void ReturnPressesButtons::install()
{
    installApplicationEventFilterOnce<ReturnFilter>();
}
