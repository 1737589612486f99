#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The sidebar's sections for QML, by raw value.
class SidebarSections : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Sections)
    QML_SINGLETON

    // The sections the sidebar lists, in order: objects with `raw`, `title` and `symbolName`.
    Q_PROPERTY(QVariantList visible READ visible CONSTANT)
    // Every section's raw value, in order.
    Q_PROPERTY(QStringList all READ all CONSTANT)

public:
    using QObject::QObject;

    QVariantList visible() const;
    QStringList all() const;

    Q_INVOKABLE bool isSection(const QString& raw) const;
    // Empty for a text that is no section's raw value.
    Q_INVOKABLE QString title(const QString& raw) const;
    Q_INVOKABLE QString symbolName(const QString& raw) const;
};
