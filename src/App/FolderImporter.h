#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// How the views ask the user for folders to watch, several at once. `SystemFolderImporter` asks
// the desktop; the tests hand QML a double that answers with a preset list.
//
// Each `open()` returns a request number and is answered exactly once, later, by one signal
// carrying that number: `foldersChosen` when the user confirmed (the folders in the order the
// chooser gave them, possibly none), `dismissed` when the user cancelled or the chooser failed,
// which leaves everything as it was. A view acts only on the answer to its own request, so two
// views that import (the watched-folder screen, the first-run sheet) never both act on one choice.
class FolderImporter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // main and the view tests register the instance that QML gets.
    static void setInstance(FolderImporter* importer);
    static FolderImporter* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    // Presents the chooser; returns the number of this request (never 0).
    Q_INVOKABLE int open();

signals:
    void foldersChosen(int request, const QStringList& paths);
    void dismissed(int request);

protected:
    // Presents the chooser for `request`; it answers through `answerChosen` or `answerDismissed`.
    virtual void present(int request) = 0;
    // Both emit after the current event has been handled, so the caller of `open()` always has
    // its request number before the answer arrives.
    void answerChosen(int request, const QStringList& paths);
    void answerDismissed(int request);

private:
    static inline FolderImporter* s_instance = nullptr;
    int m_lastRequest = 0;
};
