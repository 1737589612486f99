#include "ApplicationModel/Lists/WorktreeListModel.h"
#include "Features/Worktrees/WorktreeSectionListModel.h"
#include "Shared/Formatting/ByteFormatting.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using enum WorktreeSafety;
using Kind = WorktreeSectionListModel::Kind;

Worktree worktree(const QString& repository, const QString& name, WorktreeSafety safety, qint64 size, bool isMain = false)
{
    Worktree made;
    made.repositoryRoot = QStringLiteral("/src/") + repository;
    made.path = isMain ? made.repositoryRoot : made.repositoryRoot + QStringLiteral("-") + name;
    made.repositoryName = repository;
    made.branch = name;
    made.safety = safety;
    made.sizeBytes = size;
    made.isMain = isMain;
    return made;
}

// Each row as "<kind>:<title or branch>".
QStringList outline(const WorktreeSectionListModel& model)
{
    QStringList lines;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        const QString kind = model.data(index, WorktreeSectionListModel::KindRole).toString();
        const QString text = kind == QLatin1String("worktree")
            ? model.data(index, WorktreeSectionListModel::DisplayBranchRole).toString()
            : model.data(index, WorktreeSectionListModel::TitleRole).toString();
        lines.append(kind + QStringLiteral(":") + text);
    }
    return lines;
}

} // namespace

class WorktreeSections : public ::testing::Test {
protected:
    void SetUp() override
    {
        source.setRows({
            worktree(QStringLiteral("app"), QStringLiteral("main"), mainWorktree, 300, true),
            worktree(QStringLiteral("app"), QStringLiteral("search"), cleanMerged, 100),
            worktree(QStringLiteral("app"), QStringLiteral("wip"), dirtyTrackedChanges, 200),
            worktree(QStringLiteral("lib"), QStringLiteral("main"), mainWorktree, 50, true),
            worktree(QStringLiteral("lib"), QStringLiteral("odd"), manualReview, 10),
        });
        sections.setSource(&source);
    }

    WorktreeListModel source;
    WorktreeSectionListModel sections;
    QAbstractItemModelTester tester{&sections, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(WorktreeSections, ProjectGroupingListsHeadersThenTheirWorktrees)
{
    EXPECT_EQ(outline(sections), (QStringList{"project:app", "worktree:main", "worktree:wip", "worktree:search",
                                              "project:lib", "worktree:main", "worktree:odd"}));
    const QModelIndex header = sections.index(0);
    EXPECT_EQ(sections.data(header, WorktreeSectionListModel::CountTextRole), QStringLiteral("3 worktrees"));
    EXPECT_EQ(sections.data(header, WorktreeSectionListModel::LinkedTextRole), QStringLiteral("\u00B7 2 linked"));
    EXPECT_EQ(sections.data(header, WorktreeSectionListModel::ReclaimableTextRole),
              QStringLiteral("\u00B7 ") + ByteFormatting::estimatedString(100) + QStringLiteral(" reclaimable"));
    EXPECT_EQ(sections.data(header, WorktreeSectionListModel::AttentionTextRole), QStringLiteral("\u00B7 1 need attention"));
    EXPECT_EQ(sections.data(header, WorktreeSectionListModel::TotalTextRole), ByteFormatting::estimatedString(600));
}

TEST_F(WorktreeSections, LastActivityMovesOnWithTheSourcesClockInTheRowAndTheDetail)
{
    auto clock = std::make_shared<ManualClock>();
    source.setClock(clock);
    Worktree active = worktree(QStringLiteral("app"), QStringLiteral("main"), mainWorktree, 300, true);
    active.lastActivity = clock->now().addSecs(-5 * 60);
    source.setRows({active});
    sections.setSelection(active.id());
    const QModelIndex row = sections.index(1);
    const auto detailActivity = [&] {
        for (const QVariant& entry : sections.selected().gitStateRows()) {
            if (entry.toMap().value("label") == QStringLiteral("Last activity"))
                return entry.toMap().value("value").toString();
        }
        return QString();
    };
    EXPECT_EQ(sections.data(row, WorktreeSectionListModel::LastActivityTextRole), QStringLiteral("5 min. ago"));
    EXPECT_EQ(detailActivity(), QStringLiteral("5 min. ago"));

    QSignalSpy changed(&sections, &QAbstractItemModel::dataChanged);
    QSignalSpy selected(&sections, &WorktreeSectionListModel::selectedChanged);
    clock->advance(std::chrono::minutes(2));
    source.advanceRelativeTimes();
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), sections.rowCount() - 1);
    EXPECT_EQ(changed[0][2].value<QList<int>>(), QList<int>{WorktreeSectionListModel::LastActivityTextRole});
    EXPECT_EQ(sections.data(row, WorktreeSectionListModel::LastActivityTextRole), QStringLiteral("7 min. ago"));
    EXPECT_EQ(selected.size(), 1);
    EXPECT_EQ(detailActivity(), QStringLiteral("7 min. ago"));
}

TEST_F(WorktreeSections, SearchAndFilterRecomputeTheHeadersFigures)
{
    sections.setSearchText(QStringLiteral("WIP"));
    EXPECT_EQ(outline(sections), (QStringList{"project:app", "worktree:wip"}));
    const QModelIndex header = sections.index(0);
    EXPECT_EQ(sections.data(header, WorktreeSectionListModel::CountTextRole), QStringLiteral("1 worktree"));
    EXPECT_EQ(sections.data(header, WorktreeSectionListModel::TotalTextRole), ByteFormatting::estimatedString(200));
    EXPECT_EQ(sections.data(header, WorktreeSectionListModel::ReclaimableTextRole), QString());

    sections.setSearchText(QString());
    sections.setGrouping(QStringLiteral("safety"));
    sections.setDispositionFilter(QStringLiteral("needsReview"));
    EXPECT_EQ(outline(sections), (QStringList{"disposition:Needs review", "worktree:odd"}));
    EXPECT_EQ(sections.data(sections.index(0), WorktreeSectionListModel::CountTextRole), QStringLiteral("1"));

    sections.setSearchText(QStringLiteral("nothing like it"));
    EXPECT_EQ(sections.rowCount(), 0);
}

TEST_F(WorktreeSections, SafetyGroupingFollowsTheRanks)
{
    sections.setGrouping(QStringLiteral("safety"));
    EXPECT_EQ(outline(sections), (QStringList{"disposition:Safe to clean", "worktree:search", "disposition:Preserve first",
                                              "worktree:wip", "disposition:Needs review", "worktree:odd",
                                              "disposition:Cannot clean", "worktree:main", "worktree:main"}));
    EXPECT_EQ(sections.filterOptions().size(), 7);
    EXPECT_EQ(sections.filterOptions().at(0).toMap().value(QStringLiteral("title")), QStringLiteral("All"));
    EXPECT_EQ(sections.filterOptions().at(4).toMap().value(QStringLiteral("title")), QStringLiteral("In use"));
    EXPECT_EQ(sections.filterOptions().at(5).toMap().value(QStringLiteral("title")), QStringLiteral("Needs review"));
}

TEST_F(WorktreeSections, TheSelectionOutlivesFilteringAndFollowsTheWholeList)
{
    QSignalSpy selected(&sections, &WorktreeSectionListModel::selectedChanged);
    const QString wip = QStringLiteral("/src/app-wip");
    sections.setSelection(wip);
    ASSERT_TRUE(sections.hasSelected());
    EXPECT_EQ(sections.selected().path(), wip);
    EXPECT_EQ(selected.count(), 1);

    sections.setDispositionFilter(QStringLiteral("safeToClean"));
    sections.setSearchText(QStringLiteral("lib"));
    EXPECT_EQ(sections.rowCount(), 0);
    EXPECT_EQ(sections.selection(), wip);
    EXPECT_TRUE(sections.hasSelected());
    EXPECT_EQ(selected.count(), 1);

    // A newer copy of the worktree (pinned) reaches the detail.
    QList<Worktree> rows = source.rows();
    rows[2].isPinned = true;
    source.setRows(rows);
    EXPECT_TRUE(sections.selected().isPinned());
    EXPECT_EQ(selected.count(), 2);

    // Gone from the model: nothing shown, the identifier stays; back again: shown again.
    rows.removeAt(2);
    source.setRows(rows);
    EXPECT_FALSE(sections.hasSelected());
    EXPECT_EQ(sections.selection(), wip);
    rows.append(worktree(QStringLiteral("app"), QStringLiteral("wip"), dirtyTrackedChanges, 1));
    source.setRows(rows);
    EXPECT_TRUE(sections.hasSelected());
    EXPECT_EQ(sections.selected().path(), wip);
}

TEST_F(WorktreeSections, SizesArrivingInPlaceUpdateRowsWithoutAReset)
{
    QSignalSpy resets(&sections, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&sections, &QAbstractItemModel::dataChanged);
    QList<Worktree> rows = source.rows();
    rows[4].sizeBytes = 11;
    source.setRows(rows);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(sections.data(sections.index(6), WorktreeSectionListModel::SizeTextRole), ByteFormatting::estimatedString(11));
}
