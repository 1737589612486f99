#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AppModel;

// The texts of the tray panel, read from the application model its view hands it and sent again
// whenever an input changes; without a model everything reads as before the first reading.
class MenuBarFigures : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppModel* model READ model WRITE setModel NOTIFY modelChanged REQUIRED)
    // The free space, or "—" before the first reading.
    Q_PROPERTY(QString freeText READ freeText NOTIFY changed)
    // "free of " and the capacity, or "free of —".
    Q_PROPERTY(QString capacityLine READ capacityLine NOTIFY changed)
    Q_PROPERTY(QString reclaimableText READ reclaimableText NOTIFY changed)
    Q_PROPERTY(QString attentionText READ attentionText NOTIFY changed)
    // Only when the largest watched folder has a known size.
    Q_PROPERTY(bool showsLargestFolder READ showsLargestFolder NOTIFY changed)
    Q_PROPERTY(QString largestFolderName READ largestFolderName NOTIFY changed)
    Q_PROPERTY(QString largestFolderSize READ largestFolderSize NOTIFY changed)

public:
    explicit MenuBarFigures(QObject* parent = nullptr);

    AppModel* model() const { return m_app; }
    void setModel(AppModel* model);

    QString freeText() const { return m_texts.free; }
    QString capacityLine() const { return m_texts.capacity; }
    QString reclaimableText() const { return m_texts.reclaimable; }
    QString attentionText() const { return m_texts.attention; }
    bool showsLargestFolder() const { return !m_texts.largestSize.isEmpty(); }
    QString largestFolderName() const { return m_texts.largestName; }
    QString largestFolderSize() const { return m_texts.largestSize; }

    // Reads the storage, scans every folder, then refreshes the worktrees with sizes, each step
    // after the one before it; the sequence goes on when the panel closes.
    Q_INVOKABLE void scanNow();

signals:
    void modelChanged();
    void changed();

private:
    struct Texts {
        QString free;
        QString capacity;
        QString reclaimable;
        QString attention;
        QString largestName;
        QString largestSize;
        bool operator==(const Texts&) const = default;
    };
    void refresh();

    QPointer<AppModel> m_app;
    Texts m_texts;
};
