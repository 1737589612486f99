#pragma once

#include "ApplicationModel/Lists/CleanupReceiptListModel.h"
#include "Features/History/CleanupReceiptDetailValue.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The history screen's selection: a receipt identifier that only the user changes, and that
// receipt's detail, looked up again whenever the receipts change. A selection that names no
// receipt any more is kept, with no detail.
class CleanupReceiptSelection : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(CleanupReceiptListModel* source READ source WRITE setSource NOTIFY sourceChanged)
    // A receipt identifier, or empty.
    Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(bool hasSelected READ hasSelected NOTIFY selectedChanged)
    // The selected receipt's detail (an empty one while the selection names none).
    Q_PROPERTY(CleanupReceiptDetailValue selected READ selected NOTIFY selectedChanged)

public:
    using QObject::QObject;

    CleanupReceiptListModel* source() const { return m_source; }
    void setSource(CleanupReceiptListModel* source);
    QString selection() const { return m_selection; }
    void setSelection(const QString& selection);
    bool hasSelected() const { return m_selected.has_value(); }
    CleanupReceiptDetailValue selected() const;

signals:
    void sourceChanged();
    void selectionChanged();
    void selectedChanged();

private:
    void updateSelected();

    QPointer<CleanupReceiptListModel> m_source;
    QMetaObject::Connection m_sourceConnection;
    QString m_selection;
    std::optional<CleanupReceipt> m_selected;
};
