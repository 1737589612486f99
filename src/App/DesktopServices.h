#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// What the views ask of the desktop: the clipboard, the file manager, a terminal, the browser,
// and the application's own window and lifetime. `SystemDesktopServices` does it for real; the view
// tests hand QML a recording double instead.
class DesktopServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // main and the view tests register the instance that QML gets.
    static void setInstance(DesktopServices* services);
    // The registered instance; null before one is.
    static DesktopServices* instance() { return s_instance; }
    static DesktopServices* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    // Clears the clipboard, then puts `text` on it as plain text.
    Q_INVOKABLE virtual void copyText(const QString& text) = 0;
    // Shows the items in the file manager, selected in their folder.
    Q_INVOKABLE virtual void reveal(const QStringList& paths) = 0;
    // Opens the user's terminal in `folder`; false when none was found. One that fails once
    // started is said through `openFailed`.
    Q_INVOKABLE virtual bool openTerminal(const QString& folder) = 0;
    // Opens a web address (isWebAddress) in the browser; any other kind of URL is refused (false).
    Q_INVOKABLE virtual bool openUrl(const QString& url) = 0;
    // Shows the main window, also when it was closed, and brings it forward.
    Q_INVOKABLE virtual void showMainWindow() = 0;
    Q_INVOKABLE virtual void quit() = 0;

signals:
    // Nothing could show or open what the user asked for (no file manager, no terminal): `title`
    // says what failed, `message` what was tried. The main window shows it as an alert.
    void openFailed(const QString& title, const QString& message);

private:
    static inline DesktopServices* s_instance = nullptr;
};
