#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The views name their icons by symbol ("checkmark.circle", "arrow.triangle.branch"); the core's
// enumerations return the same names. This is the one table that turns a symbol into an icon name
// of the freedesktop icon naming scheme, looked up in the user's icon theme with Breeze behind it.
//
// In QML: `Icons.name("folder")` for an `icon.name` or an `IconImage.name`.
class SymbolIcons : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Icons)
    QML_SINGLETON

public:
    using QObject::QObject;

    // The theme icon for a symbol; empty for a symbol that has no entry.
    static QString iconName(const QString& symbol);
    static QIcon icon(const QString& symbol);
    // Every symbol with an entry, in the table's order.
    static QStringList symbols();

    // Makes theme icons load on every platform plugin: the system's icon folders are searched
    // (offscreen and bare X servers search none), a theme is chosen when the platform names none,
    // and Breeze answers for names the user's theme lacks.
    static void installIconThemes();

    Q_INVOKABLE QString name(const QString& symbol) const { return iconName(symbol); }
};
