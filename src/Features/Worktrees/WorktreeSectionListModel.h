#pragma once

#include "ApplicationModel/Lists/RowListModel.h"
#include "ApplicationModel/Lists/WorktreeListModel.h"
#include "Features/Worktrees/WorktreeDetailValue.h"
#include "Models/ProjectUsage.h"
#include "Models/SafetyDisposition.h"
#include "Models/Worktree.h"

#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The worktrees screen's list, flattened: a header row for each group, then the group's worktree
// rows. Built from the whole worktree list, the grouping, the disposition filter and the search
// text, and built again whenever any of them changes. Also keeps the screen's selection, a
// worktree identifier that only the user changes; `selected` is that worktree's detail, looked up
// in the whole list, so filtering or searching never hides it.
class WorktreeSectionListModel : public RowListModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(WorktreeListModel* source READ source WRITE setSource NOTIFY sourceChanged)
    // "project" or "safety".
    Q_PROPERTY(QString grouping READ grouping WRITE setGrouping NOTIFY groupingChanged)
    // A disposition's raw value, or empty for all.
    Q_PROPERTY(QString dispositionFilter READ dispositionFilter WRITE setDispositionFilter NOTIFY dispositionFilterChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // A worktree identifier (its standardized path), or empty.
    Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY selectionChanged)
    // Whether the selection names a worktree of the whole list, and that worktree's detail (an
    // empty one while it names none).
    Q_PROPERTY(bool hasSelected READ hasSelected NOTIFY selectedChanged)
    Q_PROPERTY(WorktreeDetailValue selected READ selected NOTIFY selectedChanged)
    // Each {value, title}: the groupings, then "All" and the dispositions in declaration order.
    Q_PROPERTY(QVariantList groupingOptions READ groupingOptions CONSTANT)
    Q_PROPERTY(QVariantList filterOptions READ filterOptions CONSTANT)

public:
    enum class Kind { projectHeader, dispositionHeader, worktree };

    struct Row {
        Kind kind = Kind::worktree;
        // The worktree of a worktree row.
        Worktree worktree;
        // The project of a project header.
        ProjectUsage project;
        // The group of a disposition header and its number of worktrees.
        SafetyDisposition disposition = SafetyDisposition::safeToClean;
        int itemCount = 0;

        QString key() const;
        bool operator==(const Row&) const = default;
    };

    enum Role {
        KindRole = Qt::UserRole + 1,
        KeyRole,
        // Worktree rows.
        IdRole,
        RepositoryNameRole,
        DisplayBranchRole,
        IsPinnedRole,
        SizeTextRole,
        DispositionRole,
        IsAgentRole,
        PullRequestTextRole,
        LastActivityTextRole,
        // Headers.
        TitleRole,
        TotalTextRole,
        CountTextRole,
        LinkedTextRole,
        ReclaimableTextRole,
        AttentionTextRole,
        // Both.
        AccessibilityLabelRole,
    };
    Q_ENUM(Role)

    explicit WorktreeSectionListModel(QObject* parent = nullptr);

    int count() const override { return int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    const QList<Row>& rows() const { return m_rows; }

    WorktreeListModel* source() const { return m_source; }
    void setSource(WorktreeListModel* source);
    QString grouping() const { return m_grouping; }
    void setGrouping(const QString& grouping);
    QString dispositionFilter() const { return m_dispositionFilter; }
    void setDispositionFilter(const QString& filter);
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    QString selection() const { return m_selection; }
    void setSelection(const QString& selection);
    bool hasSelected() const { return m_selected.has_value(); }
    WorktreeDetailValue selected() const;
    // The selected worktree, looked up in the whole list.
    std::optional<Worktree> selectedWorktree() const;
    QVariantList groupingOptions() const;
    QVariantList filterOptions() const;

    // The rows for a list, a grouping, a filter and a search.
    static QList<Row> build(const QList<Worktree>& worktrees, const QString& grouping,
                            std::optional<SafetyDisposition> filter, const QString& search);

signals:
    void sourceChanged();
    void groupingChanged();
    void dispositionFilterChanged();
    void searchTextChanged();
    void selectionChanged();
    void selectedChanged();

protected:
    QList<int> relativeTimeRoles() const override { return {LastActivityTextRole}; }

private:
    // The source's clock: the model's own once the model owns the source.
    QDateTime relativeNow() const;
    void rebuild();
    void updateSelected();

    QPointer<WorktreeListModel> m_source;
    QMetaObject::Connection m_sourceConnection;
    QMetaObject::Connection m_timesConnection;
    QString m_grouping = QStringLiteral("project");
    QString m_dispositionFilter;
    QString m_searchText;
    QString m_selection;
    std::optional<Worktree> m_selected;
    QList<Row> m_rows;
};
