import QtQuick
import QtQml.Models
import QtTest
import Tallowmere

TestCase {
    name: "AppModel"

    Instantiator {
        id: rows
        model: AppModel.worktrees
        delegate: QtObject {
            required property string path
            required property string disposition
            required property string sizeText
            required property bool isMain
            required property var worktree
        }
    }

    function test_singletonReadsTheModelsState() {
        verify(AppModel.storage !== null)
        compare(AppModel.storage.availableText, Format.bytes(AppModel.storage.availableCapacity))
        compare(AppModel.storageLevel, "warning")
        compare(Format.storageLevelTitle(AppModel.storageLevel), "Low space")
        compare(AppModel.menuBarSymbolName, "exclamationmark.triangle")
        compare(AppModel.menuBarAccessibilityValue,
                "Tallowmere: " + AppModel.storage.availableText + " free, Low space")
        compare(AppModel.thresholds.criticalBytes, 50000000000)
        compare(AppModel.isMonitoring, false)
        compare(AppModel.lastStorageError, null)
        compare(AppModel.sizingProgress, null)
        compare(AppModel.activeCleanup, null)
        compare(AppModel.largestWatchedFolder, null)
        compare(AppModel.githubStatus.isInstalled, false)
        compare(AppModel.githubStatus.version, null)
        compare(AppModel.settings.monitoringEnabled, false)
        compare(AppModel.updates.canCheckForUpdates, false)
        compare(AppModel.estimatedReclaimableBytes, 0)
        compare(AppModel.worktreesNeedingAttention.length, 1)
        compare(AppModel.worktreesNeedingAttention[0].path, "/src/app-feature")
    }

    function test_listModelRows() {
        compare(AppModel.worktrees.count, 2)
        compare(rows.count, 2)
        compare(rows.objectAt(0).path, "/src/app")
        compare(rows.objectAt(0).isMain, true)
        compare(rows.objectAt(1).disposition, "preserveFirst")
        compare(Format.dispositionTitle(rows.objectAt(1).disposition).length > 0, true)
        compare(rows.objectAt(1).sizeText, Format.estimatedBytes(2000000))
        compare(rows.objectAt(1).worktree.displayBranch, "feature")
        compare(rows.objectAt(1).worktree.pullRequest, null)
        compare(AppModel.projects.count, 1)
    }

    function test_commandsCanBeCalledFromQml() {
        AppModel.refreshLaunchAtLogin()
        AppModel.snoozeIncident(1)
        verify(AppModel.incident.snoozedUntil !== null)
    }
}
