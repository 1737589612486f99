import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtTest
import Tallowmere
import TallowmereTesting

Item {
    id: host
    width: 1080
    height: 720

    Component {
        id: screenComponent
        RecoveryVaultView { anchors.fill: parent }
    }

    // Stands in for the save panel: records the names it is asked to propose and answers with
    // `answer` (null cancels; any text, even an empty one, is a confirmed choice).
    QtObject {
        id: savePanel
        property var asked: []
        property var answer: null
        signal chosen(string path)
        signal cancelled()
        function ask(proposedName) {
            asked = asked.concat([proposedName])
            if (answer !== null)
                chosen(answer)
            else
                cancelled()
        }
    }

    Component {
        id: panelComponent
        RestoreSavePanel {}
    }
    SignalSpy {
        id: chosenSpy
        signalName: "chosen"
    }
    SignalSpy {
        id: cancelledSpy
        signalName: "cancelled"
    }

    ViewTestCase {
        name: "RecoveryVaultView"

        function test_savePanelProposesTheNameInTheHomeFolderAndReportsTheChoice() {
            const panel = createTemporaryObject(panelComponent, host)
            chosenSpy.target = panel
            cancelledSpy.target = panel
            chosenSpy.clear()
            cancelledSpy.clear()
            const dialog = findChild(panel, "restoreFileDialog")
            compare(dialog.fileMode, FileDialog.SaveFile)

            panel.ask("local.json")
            compare(dialog.selectedFile, Format.homeFileUrl("local.json"))
            tryVerify(() => dialog.visible)
            dialog.reject()
            tryCompare(cancelledSpy, "count", 1)
            compare(chosenSpy.count, 0)

            // Accepted as proposed: the panel only reports the path; the restore writes the file.
            panel.ask("local.json")
            tryVerify(() => dialog.visible)
            dialog.accept()
            tryCompare(chosenSpy, "count", 1)
            compare(chosenSpy.signalArguments[0][0], Format.localPath(Format.homeFileUrl("local.json")))
            verify(chosenSpy.signalArguments[0][0].endsWith("/local.json"))
            compare(cancelledSpy.count, 1)
        }

        // The real save dialog (Qt's own, drawn in the window) as a user works it: enter the folder,
        // whose first file fills the name field, then type another name and press Restore.
        function findButton(item, text) {
            if (!item)
                return null
            if (item.text === text && item.clicked !== undefined)
                return item
            const children = item.children || []
            for (let i = 0; i < children.length; ++i) {
                const found = findButton(children[i], text)
                if (found !== null)
                    return found
            }
            return null
        }
        function typeNameInFolder(dialog, folder, name, byReturn) {
            tryVerify(() => dialog.visible)
            const overlay = host.Overlay.overlay
            dialog.currentFolder = "file://" + folder
            let first = null
            tryVerify(() => {
                first = findChild(overlay, "fileDialogDelegate0")
                return first !== null && first.visible && String(first.file).endsWith("/first.txt")
            })
            mouseClick(first)
            const field = findChild(overlay, "fileNameTextField")
            tryCompare(field, "text", "first.txt")
            mouseClick(field)
            field.selectAll()
            keyClick(Qt.Key_Delete)
            for (const character of name)
                keyClick(character)
            compare(field.text, name)
            if (byReturn) {
                keyClick(Qt.Key_Return)
            } else {
                const restore = findButton(overlay, "Restore")
                verify(restore !== null && restore.enabled)
                mouseClick(restore)
            }
            tryVerify(() => !dialog.visible)
        }

        function test_aNameTypedInTheSaveDialogIsWhereTheRestoreGoes_data() {
            return [{ tag: "plain", name: "fresh.json" }, { tag: "spaces, # and %", name: "copy #2 of 100%.json" },
                    { tag: "Return in the name field", name: "typed.json", byReturn: true }]
        }
        function test_aNameTypedInTheSaveDialogIsWhereTheRestoreGoes(data) {
            const panel = createTemporaryObject(panelComponent, host)
            chosenSpy.target = panel
            cancelledSpy.target = panel
            chosenSpy.clear()
            cancelledSpy.clear()
            const first = HistoryFixture.writeFile("folder/first.txt", "someone's\n")
            const folder = first.substring(0, first.lastIndexOf("/"))
            panel.ask("local.json")
            typeNameInFolder(findChild(panel, "restoreFileDialog"), folder, data.name, data.byReturn)
            tryCompare(chosenSpy, "count", 1)
            compare(chosenSpy.signalArguments[0][0], folder + "/" + data.name)
            compare(cancelledSpy.count, 0)
        }

        function test_restoringThroughTheSaveDialogToATypedNameEndsWithTheAlert() {
            const ids = archiveTwo()
            const screen = createTemporaryObject(screenComponent, host)
            waitForRendering(screen)
            const first = HistoryFixture.writeFile("chosen/first.txt", "someone's\n")
            const folder = first.substring(0, first.lastIndexOf("/"))
            click(screen, ids.local, "restoreButton")
            typeNameInFolder(findChild(screen, "restoreFileDialog"), folder, "local copy.json")

            const alert = findChild(screen, "restoreAlert")
            tryVerify(() => alert.opened)
            compare(alert.title, "File restored")
            compare(findChild(alert, "restoreMessage").text, "config/local.json was copied to " + folder + "/local copy.json.")
            compare(HistoryFixture.contentsOf(folder + "/local copy.json"), "{}\n")
            compare(HistoryFixture.contentsOf(first), "someone's\n")
            alert.close()
            tryVerify(() => !alert.visible)
        }

        // A full path typed as the name is where the file goes, and a leading "~/" is the home
        // folder. Qt's own dialog answers "<folder shown>/<typed text>": the file once went to a
        // copy of the typed path made under the folder shown, over any file at the typed path.
        function test_aFullPathTypedInTheSaveDialogIsTheDestination_data() {
            return [{ tag: "a full path" }, { tag: "a full path to a file already there" }, { tag: "a path in the home folder" }]
        }
        function test_aFullPathTypedInTheSaveDialogIsTheDestination(data) {
            const ids = archiveTwo()
            const screen = createTemporaryObject(screenComponent, host)
            waitForRendering(screen)
            const first = HistoryFixture.writeFile("shown/first.txt", "someone's\n")
            const folder = first.substring(0, first.lastIndexOf("/"))
            const taken = data.tag === "a full path to a file already there"
            let typed = ""
            let destination = ""
            if (data.tag === "a path in the home folder") {
                typed = "~/restored.env"
                destination = HistoryFixture.useFixtureHome() + "/restored.env"
            } else if (taken) {
                destination = typed = HistoryFixture.writeFile("elsewhere/taken.env", "mine\n")
                ignoreWarning("Restoring from the Recovery Vault failed: .env could not be restored. taken.env already exists.")
            } else {
                destination = typed = HistoryFixture.freshPath("new folder/restored.env")
            }
            click(screen, ids.env, "restoreButton")
            typeNameInFolder(findChild(screen, "restoreFileDialog"), folder, typed)

            const alert = findChild(screen, "restoreAlert")
            tryVerify(() => alert.opened)
            if (taken) {
                compare(alert.title, "The file was not restored")
                compare(findChild(alert, "restoreMessage").text, ".env could not be restored. taken.env already exists.")
                compare(HistoryFixture.contentsOf(destination), "mine\n")
            } else {
                compare(alert.title, "File restored")
                compare(findChild(alert, "restoreMessage").text, ".env was copied to " + destination + ".")
                compare(HistoryFixture.contentsOf(destination), "TOKEN=1\n")
            }
            compare(HistoryFixture.contentsOf(folder + "/" + typed), undefined)
            alert.close()
            tryVerify(() => !alert.visible)
        }

        // A kept link is restored as a link: the alert says so and to what. A relative one restored
        // into another folder leads where it led, by the whole path of that place.
        function test_aRestoredLinkIsSaidToBeALinkAndLeadsWhereItLed() {
            const kept = HistoryFixture.archiveLink("orbit", ".env", "../app/.env", "TOKEN=main\n")
            verify(kept.id !== undefined)
            const screen = makeScreen()
            const destination = HistoryFixture.useFixtureHome() + "/.env"
            savePanel.answer = destination
            click(screen, kept.id, "restoreButton")

            const alert = findChild(screen, "restoreAlert")
            tryVerify(() => alert.opened)
            compare(alert.title, "File restored")
            compare(findChild(alert, "restoreMessage").text, ".env was restored to " + destination + " as a link to " + kept.target
                    + ", where it led from the worktree (its text there was ../app/.env).")
            compare(HistoryFixture.contentsOf(destination), "TOKEN=main\n")
            alert.close()
            tryVerify(() => !alert.visible)
        }

        // Whatever a confirmed dialog gives, the restore ends with the alert: restored, or why not
        // (and a log line).
        function test_everyConfirmedChoiceEndsWithTheResultAlert_data() {
            return [
                { tag: "no local file", answer: "", title: "The file was not restored",
                  message: ".env could not be restored. No place to restore it to was chosen." },
                { tag: "not a whole path", answer: "restored.env", title: "The file was not restored",
                  message: ".env could not be restored. No place to restore it to was chosen." },
                { tag: "a file already there", answer: "taken", title: "The file was not restored",
                  message: ".env could not be restored. taken.env already exists." },
                { tag: "a fresh place", answer: "fresh", title: "File restored", message: "" },
            ]
        }
        function test_everyConfirmedChoiceEndsWithTheResultAlert(data) {
            const ids = archiveTwo()
            const screen = makeScreen()
            let answer = data.answer
            if (answer === "taken")
                answer = HistoryFixture.writeFile("taken.env", "mine\n")
            else if (answer === "fresh")
                answer = HistoryFixture.freshPath(".env")
            savePanel.answer = answer
            if (data.title !== "File restored")
                ignoreWarning("Restoring from the Recovery Vault failed: " + data.message)
            click(screen, ids.env, "restoreButton")

            const alert = findChild(screen, "restoreAlert")
            tryVerify(() => alert.opened)
            compare(alert.title, data.title)
            compare(findChild(alert, "restoreMessage").text,
                    data.message.length > 0 ? data.message : ".env was copied to " + answer + ".")
            // OK shows its focus, and Return closes it.
            const ok = alert.standardButton(Dialog.Ok)
            verify(ok.activeFocus && ok.visualFocus, "OK shows its focus")
            keyClick(Qt.Key_Return)
            tryVerify(() => !alert.visible)
        }

        // Each row's buttons are Tab stops that show their focus, and Return presses them; the
        // deletion alert opens with the focus on Cancel.
        function test_everyRowActionIsReachedAndPressedByKeys() {
            const ids = archiveTwo()
            const screen = makeScreen()
            const row = entryRow(screen, ids.local)
            for (const name of ["revealButton", "restoreButton", "deleteButton"]) {
                const button = findChild(row, name)
                verify(tabTo(button) > 0, name)
                verify(findChild(button, "focusRing").visible, name)
            }
            verify(tabTo(findChild(row, "restoreButton"), true) > 0)
            keyClick(Qt.Key_Return)
            compare(savePanel.asked, ["local.json"])

            verify(tabTo(findChild(row, "deleteButton")) > 0)
            keyClick(Qt.Key_Return)
            const alert = findChild(screen, "deletionAlert")
            tryVerify(() => alert.opened)
            verify(findChild(alert, "cancelDeletionButton").activeFocus)
            verify(findChild(alert, "cancelDeletionButton").visualFocus, "Cancel shows its focus")
            keyClick(Qt.Key_Return)
            tryVerify(() => !alert.visible)
            compare(AppModel.vaultEntries.count, 2)
        }

        function init() {
            failOnWarnings()
            DesktopServices.clear()
            HistoryFixture.reset()
            savePanel.asked = []
            savePanel.answer = null
        }
        function cleanupTestCase() {
            HistoryFixture.reset()
        }

        function makeScreen() {
            const screen = createTemporaryObject(screenComponent, host, { savePanel: savePanel })
            verify(screen !== null)
            waitForRendering(screen)
            return screen
        }
        function entryRow(screen, id) {
            const row = findChild(screen, "entry:" + id)
            verify(row !== null, "entry " + id)
            return row
        }
        function click(screen, id, button) {
            const target = findChild(entryRow(screen, id), button)
            verify(target !== null && target.visible, button)
            mouseClick(target)
        }
        // The two entries of one run: a sensitive file at the top and a file in a subfolder.
        function archiveTwo() {
            const ids = HistoryFixture.archive("orbit", { ".env": "TOKEN=1\n", "config/local.json": "{}\n" }, 30)
            compare(ids.length, 2)
            return { env: ids[0], local: ids[1] }
        }

        function test_emptyVaultIsOnlyTheEmptyState() {
            const screen = makeScreen()
            const state = findChild(screen, "emptyVaultState")
            verify(state.visible)
            compare(findChild(state, "emptyStateTitle").text, "The Recovery Vault is empty")
            compare(findChild(state, "emptyStateMessage").text,
                    "Local-only files that must not be pushed are copied here before a worktree is removed.")
            compare(state.symbolName, "archivebox")
            verify(!findChild(state, "emptyStateAction").visible)
            verify(!findChild(screen, "vaultList").visible)

            archiveTwo()
            verify(!state.visible)
            verify(findChild(screen, "vaultList").visible)
        }

        function test_rowsShowTheFileWhereFromWhyAndUntilWhen() {
            const ids = archiveTwo()
            const kept = HistoryFixture.archive("ledger", { "notes.md": "draft\n" }, 0)
            const screen = makeScreen()
            compare(findChild(screen, "vaultList").count, 3)

            const env = entryRow(screen, ids.env)
            compare(findChild(env, "rowPath").text, ".env")
            // The file's own size, not the block it takes on disk.
            compare(findChild(env, "rowSize").text, Format.bytes(8))
            verify(findChild(env, "rowArchived").text.startsWith("orbit \u00B7 archived "),
                   findChild(env, "rowArchived").text)
            compare(findChild(env, "rowReason").text, "Ignored file that looks sensitive; never pushed to a remote.")
            compare(findChild(env, "restoreButton").text, "Restore\u2026")
            compare(findChild(env, "deleteButton").text, "Delete permanently")
            const expires = findChild(env, "rowExpires")
            verify(expires.visible)
            verify(/^Expires .+/.test(expires.text), expires.text)
            verify(findChild(env, "expirySpacer").visible)

            compare(findChild(entryRow(screen, ids.local), "rowPath").text, "config/local.json")
            compare(findChild(entryRow(screen, ids.local), "rowReason").text, "Local-only file selected during review.")

            // Kept without a retention: no expiry and nothing after the buttons.
            const notes = entryRow(screen, kept[0])
            verify(findChild(notes, "rowArchived").text.startsWith("ledger \u00B7 archived "))
            verify(!findChild(notes, "rowExpires").visible)
            verify(!findChild(notes, "expirySpacer").visible)
        }

        function test_theArchiveTimeMovesOnWhileShown() {
            const ids = archiveTwo()
            const screen = makeScreen()
            ViewFixture.passMinutes(1)
            compare(findChild(entryRow(screen, ids.env), "rowArchived").text, "orbit \u00B7 archived 1 min. ago")
            ViewFixture.passMinutes(2)
            compare(findChild(entryRow(screen, ids.env), "rowArchived").text, "orbit \u00B7 archived 3 min. ago")
        }

        function test_revealShowsTheStoredCopy() {
            const ids = archiveTwo()
            const screen = makeScreen()
            compare(findChild(entryRow(screen, ids.local), "revealButton").text, "Show in Files")
            click(screen, ids.local, "revealButton")
            const stored = HistoryFixture.storedPathOf(ids.local)
            verify(stored.endsWith("/config/local.json"))
            compare(DesktopServices.calls, ["reveal " + stored])
        }

        function test_restoreProposesTheFilesOwnNameAndSaysWhereItWent() {
            const ids = archiveTwo()
            const screen = makeScreen()
            const target = HistoryFixture.freshPath("local-copy.json")
            savePanel.answer = target
            click(screen, ids.local, "restoreButton")
            compare(savePanel.asked, ["local.json"])

            const alert = findChild(screen, "restoreAlert")
            tryVerify(() => alert.opened)
            compare(alert.title, "File restored")
            compare(findChild(alert, "restoreMessage").text, "config/local.json was copied to " + target + ".")
            compare(HistoryFixture.contentsOf(target), "{}\n")
            // A restore copies: the entry stays.
            compare(AppModel.vaultEntries.count, 2)
            alert.close()
            tryVerify(() => !alert.visible)
        }

        function test_cancellingTheSavePanelRestoresNothing() {
            const ids = archiveTwo()
            const screen = makeScreen()
            const target = HistoryFixture.freshPath(".env")
            click(screen, ids.env, "restoreButton")
            compare(savePanel.asked, [".env"])
            compare(screen.pendingRestore, null)
            wait(50)
            verify(!findChild(screen, "restoreAlert").opened)
            compare(HistoryFixture.contentsOf(target), undefined)
        }

        function test_aFailedRestoreSaysWhyAndLeavesTheFileThere() {
            const ids = archiveTwo()
            const screen = makeScreen()
            const taken = HistoryFixture.writeFile("taken.env", "mine\n")
            savePanel.answer = taken
            // The model logs the failure too.
            ignoreWarning(/^Restoring from the Recovery Vault failed: .*taken\.env already exists\.$/)
            click(screen, ids.env, "restoreButton")

            const alert = findChild(screen, "restoreAlert")
            tryVerify(() => alert.opened)
            compare(alert.title, "The file was not restored")
            verify(findChild(alert, "restoreMessage").text.includes("taken.env already exists."),
                   findChild(alert, "restoreMessage").text)
            compare(HistoryFixture.contentsOf(taken), "mine\n")
            alert.close()
            tryVerify(() => !alert.visible)
        }

        function test_deletionAlertNamesTheWholePathAndCancelKeepsTheFile_data() {
            return [{ tag: "Cancel", key: null }, { tag: "Escape", key: Qt.Key_Escape }]
        }
        function test_deletionAlertNamesTheWholePathAndCancelKeepsTheFile(data) {
            const ids = archiveTwo()
            const screen = makeScreen()
            click(screen, ids.local, "deleteButton")
            const alert = findChild(screen, "deletionAlert")
            tryVerify(() => alert.opened)
            compare(screen.pendingDeletion.entryID, ids.local)
            compare(alert.title, "Delete this file permanently?")
            compare(findChild(alert, "deletionMessage").text,
                    "config/local.json cannot be recovered afterwards. It exists nowhere else.")
            const buttons = alert.footer.contentChildren
            const titles = []
            for (let i = 0; i < buttons.length; ++i)
                titles.push(buttons[i].text)
            compare(titles, ["Delete", "Cancel"])

            if (data.key === null)
                mouseClick(findChild(alert.footer, "cancelDeletionButton"))
            else
                keyClick(data.key)
            tryVerify(() => !alert.visible)
            compare(screen.pendingDeletion, null)
            wait(50)
            compare(AppModel.vaultEntries.count, 2)
            compare(HistoryFixture.contentsOf(HistoryFixture.storedPathOf(ids.local)), "{}\n")
        }

        function test_deleteRemovesTheEntryAndItsCopy() {
            const ids = archiveTwo()
            const screen = makeScreen()
            const stored = HistoryFixture.storedPathOf(ids.env)
            click(screen, ids.env, "deleteButton")
            const alert = findChild(screen, "deletionAlert")
            tryVerify(() => alert.opened)
            mouseClick(findChild(alert.footer, "confirmDeletionButton"))
            tryVerify(() => !alert.visible)
            compare(screen.pendingDeletion, null)
            tryCompare(AppModel.vaultEntries, "count", 1)
            // The list lets the row go when it next lays itself out.
            tryVerify(() => findChild(screen, "entry:" + ids.env) === null, 5000, "the deleted entry's row")
            verify(findChild(screen, "entry:" + ids.local) !== null)
            compare(HistoryFixture.contentsOf(stored), undefined)
        }
    }
}
