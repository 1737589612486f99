#pragma once

#include "ApplicationModel/Lists/RowListModel.h"
#include "Models/DirectoryScanResult.h"
#include "Models/WatchedFolder.h"

#include <QtQml/qqmlregistration.h>

#include <optional>

// The watched folders in the stored order, each with the result of its last sizing in this run
// and whether it is being sized now. Keyed by the folder's identifier.
class WatchedFolderListModel : public RowListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application model owns its lists.")

public:
    struct Row {
        WatchedFolder folder;
        std::optional<DirectoryScanResult> scanResult;
        bool isScanning = false;

        bool operator==(const Row&) const = default;
    };

    enum Role {
        IdRole = Qt::UserRole + 1,
        DisplayNameRole,
        PathRole,
        IsEnabledRole,
        GrowthAlertEnabledRole,
        LastScanAtRole,
        LastKnownSizeBytesRole,
        SizeTextRole,
        ChangeSinceLastScanRole,
        ChangeTextRole,
        LastScanErrorRole,
        SnoozedUntilRole,
        LevelRole,
        IsScanningRole,
        // Of this run's last sizing: null before it; a list of {path, name, bytes, bytesText, isDirectory}.
        LargestChildrenRole,
        PermissionErrorCountRole,
        // The whole folder as a `watchedFolder` value.
        ValueRole,
        // The row texts of the watched-folder screen (see WatchedFolderRowText).
        RowSizeTextRole,
        RowChangeTextRole,
        ScannedTextRole,
        LargestItemsRole,
        AccessibilityLabelRole,
    };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    int count() const override { return int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Row>& rows() const { return m_rows; }
    // Whether a folder of the list has this identifier (as the `id` role gives it).
    Q_INVOKABLE bool contains(const QString& id) const;
    bool setRows(const QList<Row>& rows);

protected:
    QList<int> relativeTimeRoles() const override { return {ScannedTextRole}; }

private:
    QList<Row> m_rows;
};
