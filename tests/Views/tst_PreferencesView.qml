import QtQuick
import QtTest
import Tallowmere
import TallowmereTesting

Item {
    id: host
    width: 900
    height: 2400

    Component {
        id: viewComponent
        PreferencesView { anchors.fill: parent }
    }

    ViewTestCase {
        name: "PreferencesView"

        readonly property var settings: AppModel.settings

        function init() {
            failOnWarnings()
            SettingsFixture.reset()
        }
        function cleanup() {
            SettingsFixture.reset()
        }

        function makeView() {
            const view = createTemporaryObject(viewComponent, host)
            waitForRendering(view)
            return view
        }

        function typeInto(field, text) {
            field.forceActiveFocus()
            field.selectAll()
            for (const character of text) {
                if (character === "-")
                    keyClick(Qt.Key_Minus)
                else if (character === ".")
                    keyClick(Qt.Key_Period)
                else
                    keySequence(character)
            }
            keyClick(Qt.Key_Return)
        }

        function gigabyteInput(view, name) {
            return findChild(findChild(view, name), "gigabyteInput")
        }

        function test_sectionsInOrder() {
            const view = makeView()
            const names = ["alertsSection", "monitoringSection", "notificationsSection", "growthSection", "updatesSection",
                           "preservationSection"]
            const titles = names.map(name => findChild(view, name).title)
            compare(titles, ["Free space alerts", "Monitoring", "Notifications", "Growth alerts", "Updates", "Preservation"])
            const tops = names.map(name => findChild(view, name).mapToItem(view.contentItem, 0, 0).y)
            for (let i = 1; i < tops.length; ++i)
                verify(tops[i] > tops[i - 1], names[i])
        }

        function test_thresholdModesAndTheirRows() {
            const view = makeView()
            const picker = findChild(view, "thresholdModePicker")
            compare(picker.count, 3)
            compare([0, 1, 2].map(i => picker.textAt(i)), ["Smart recommendation", "Percentage of capacity", "Fixed amount"])
            compare(picker.currentText, "Fixed amount")
            verify(findChild(view, "warningBytesRow").visible)
            verify(findChild(view, "criticalBytesRow").visible)
            verify(!findChild(view, "warningPercentageRow").visible)

            settings.thresholdMode = "percentage"
            verify(findChild(view, "warningPercentageRow").visible)
            verify(!findChild(view, "warningBytesRow").visible)
            const presets = findChild(view, "warningPercentagePicker")
            compare([0, 1, 2, 3, 4].map(i => presets.textAt(i)), ["5%", "10%", "15%", "20%", "25%"])

            settings.thresholdMode = "smart"
            verify(findChild(view, "recommendation").visible)
            compare(findChild(view, "recommendation").text, PreferenceValues.recommendation(AppModel.storage.totalCapacity))
            ViewFixture.clearStorage()
            verify(!findChild(view, "recommendation").visible)
            compare(findChild(view, "currentThresholds").text, "Warn below " + Format.bytes(0) + ", critical below " + Format.bytes(0))
        }

        function test_aPresetPickerShowsNoChoiceForAnUnusualFraction() {
            settings.thresholdMode = "percentage"
            settings.criticalPercentage = 0.07
            const view = makeView()
            const critical = findChild(view, "criticalPercentagePicker")
            compare(critical.currentIndex, -1)
            compare(critical.displayText, "")
            // Showing it wrote nothing.
            compare(settings.criticalPercentage, 0.07)
            critical.popup.open()
            tryVerify(() => critical.popup.opened)
            mouseClick(critical.popup.contentItem.itemAtIndex(1))
            compare(settings.criticalPercentage, 0.1)
            compare(critical.currentIndex, 1)
            compare(critical.displayText, "10%")
        }

        function test_aPercentageCriticalLevelAboveTheWarningLevelSaysWhatIsInForce() {
            settings.thresholdMode = "percentage"
            settings.warningPercentage = 0.1
            settings.criticalPercentage = 0.05
            const view = makeView()
            const inForce = findChild(view, "criticalPercentageInForce")
            verify(!inForce.visible)
            settings.criticalPercentage = 0.2
            verify(inForce.visible)
            compare(inForce.text, "Not below the warning level, so half of it is in force: 5%.")
            settings.thresholdMode = "absolute"
            verify(!inForce.visible)
        }

        function test_growthFractionPicker() {
            settings.growthRelativeFraction = 0.3
            const view = makeView()
            const picker = findChild(view, "growthFractionPicker")
            compare([0, 1, 2, 3].map(i => picker.textAt(i)), ["10%", "25%", "50%", "100%"])
            compare(picker.currentIndex, -1)
            compare(settings.growthRelativeFraction, 0.3)
            picker.popup.open()
            tryVerify(() => picker.popup.opened)
            mouseClick(picker.popup.contentItem.itemAtIndex(3))
            compare(settings.growthRelativeFraction, 1.0)
        }

        function test_gigabyteFields() {
            settings.warningAbsoluteBytes = 42949672960
            settings.criticalAbsoluteBytes = 21474836480
            const view = makeView()
            const warning = gigabyteInput(view, "warningBytesField")
            const critical = gigabyteInput(view, "criticalBytesField")
            compare(warning.text, "40")
            compare(critical.text, "20")
            compare(findChild(view, "currentThresholds").text,
                    "Warn below " + Format.bytes(42949672960) + ", critical below " + Format.bytes(21474836480))
            // The fields hold gibibytes and say so; the line beside them is the decimal figure.
            // A screen reader hears the setting and the unit.
            const names = {
                warningBytesField: "Warn when free space falls below, GiB",
                criticalBytesField: "Critical when free space falls below, GiB",
                growthBytesField: "Alert when a folder grows by, GiB",
            }
            for (const name in names) {
                compare(findChild(findChild(view, name), "gigabyteUnit").text, "GiB")
                compare(gigabyteInput(view, name).placeholderText, "GiB")
                compare(gigabyteInput(view, name).Accessible.name, names[name])
            }
            const inForce = findChild(view, "criticalBytesInForce")
            verify(!inForce.visible)

            // A critical level above the warning level is not the one in force, and the form says so.
            typeInto(critical, "60")
            compare(settings.criticalAbsoluteBytes, 64424509440)
            verify(inForce.visible)
            compare(inForce.text, "Not below the warning level, so half of it is in force: 20 GiB.")
            compare(findChild(view, "currentThresholds").text,
                    "Warn below " + Format.bytes(42949672960) + ", critical below " + Format.bytes(21474836480))

            typeInto(critical, "1.5")
            compare(settings.criticalAbsoluteBytes, 1610612736)
            compare(critical.text, "1.5")
            verify(!inForce.visible)

            typeInto(warning, "0")
            compare(settings.warningAbsoluteBytes, 0)
            // Critical is not below warning: it becomes half of warning, never below zero.
            compare(findChild(view, "currentThresholds").text, "Warning and critical alerts off")
            compare(inForce.text, "Not below the warning level, so no critical level is in force.")

            typeInto(critical, "abc")
            compare(settings.criticalAbsoluteBytes, 1610612736)
            compare(critical.text, "1.5")
        }

        // An amount below zero is refused and the field says why; zero is stored, and where it
        // turns an alert off, "Currently" says that alert is off.
        function test_anAmountBelowZeroIsRefusedAndZeroTurnsItsAlertOff_data() {
            return [
                { tag: "warning", field: "warningBytesField", refusal: "warningBytesRefusal", key: "warningAbsoluteBytes",
                  currently: "Warning and critical alerts off" },
                { tag: "critical", field: "criticalBytesField", refusal: "criticalBytesRefusal", key: "criticalAbsoluteBytes",
                  currently: "Warn below " + Format.bytes(42949672960) + ", critical alert off" },
                { tag: "growth", field: "growthBytesField", refusal: "growthBytesRefusal", key: "growthAbsoluteBytes" },
            ]
        }
        function test_anAmountBelowZeroIsRefusedAndZeroTurnsItsAlertOff(data) {
            settings.warningAbsoluteBytes = 42949672960
            settings.criticalAbsoluteBytes = 21474836480
            const view = makeView()
            const input = gigabyteInput(view, data.field)
            const before = SettingsFixture.exactSetting(data.key)
            const currently = findChild(view, "currentThresholds")
            const shownBefore = currently.text
            const refusal = findChild(view, data.refusal)
            for (const typed of ["-1", "-0.5"]) {
                typeInto(input, typed)
                compare(SettingsFixture.exactSetting(data.key), before, typed)
                compare(currently.text, shownBefore, typed)
                verify(refusal.visible, typed)
                compare(refusal.text, "Below zero: enter 0 GiB or more.")
                compare(input.Accessible.description, refusal.text)
            }
            typeInto(input, "0")
            compare(SettingsFixture.exactSetting(data.key), "0")
            verify(!refusal.visible)
            compare(currently.text, data.currently === undefined ? shownBefore : data.currently)
        }

        // An amount past the 64-bit range is refused and the field says why (it once came back as
        // the most negative count, which turned the warnings off); a count past 2^53 bytes is
        // stored to the byte.
        function test_aFixedAmountTooLargeIsRefusedAndALargeOneKeptToTheByte_data() {
            return [
                { tag: "warning", field: "warningBytesField", refusal: "warningBytesRefusal", key: "warningAbsoluteBytes" },
                { tag: "critical", field: "criticalBytesField", refusal: "criticalBytesRefusal", key: "criticalAbsoluteBytes" },
                { tag: "growth", field: "growthBytesField", refusal: "growthBytesRefusal", key: "growthAbsoluteBytes" },
            ]
        }
        function test_aFixedAmountTooLargeIsRefusedAndALargeOneKeptToTheByte(data) {
            const view = makeView()
            const input = gigabyteInput(view, data.field)
            const before = SettingsFixture.exactSetting(data.key)
            const shownBefore = input.text
            const currently = findChild(view, "currentThresholds").text

            typeInto(input, "9999999999")
            compare(SettingsFixture.exactSetting(data.key), before)
            compare(input.text, shownBefore)
            compare(findChild(view, "currentThresholds").text, currently)
            const refusal = findChild(view, data.refusal)
            verify(refusal.visible)
            compare(refusal.text, "Too large to store: enter less than " + Number(8589934592).toLocaleString(Qt.locale(), "f", 0) + " GiB.")
            compare(input.Accessible.description, refusal.text)

            typeInto(input, "8589934591.9")
            compare(SettingsFixture.exactSetting(data.key), "9223372036747401626")
            compare(input.text, Number(8589934591.9).toLocaleString(Qt.locale(), "f", 1))
            verify(!refusal.visible)
        }

        function test_showingAFieldNeverRewritesItsCount() {
            // 1.55 GiB shows as one decimal; leaving the field without typing keeps the count.
            settings.growthAbsoluteBytes = 1664299827
            const view = makeView()
            const growth = gigabyteInput(view, "growthBytesField")
            compare(growth.text, "1.5")
            growth.forceActiveFocus()
            keyClick(Qt.Key_Return)
            findChild(view, "branchPrefixField").forceActiveFocus()
            compare(settings.growthAbsoluteBytes, 1664299827)
        }

        function test_steppers_data() {
            return [
                { tag: "retention up", stepper: "retentionStepper", key: "recoveryVaultRetentionDays", start: 90, button: "stepUp", end: 97,
                  label: "Keep Recovery Vault files for 97 days" },
                { tag: "retention down", stepper: "retentionStepper", key: "recoveryVaultRetentionDays", start: 90, button: "stepDown", end: 83,
                  label: "Keep Recovery Vault files for 83 days" },
                { tag: "rescan up", stepper: "rescanStepper", key: "rescanIntervalMinutes", start: 30, button: "stepUp", end: 35,
                  label: "Rescan a changed folder at most every 35 min" },
                { tag: "rescan at the top", stepper: "rescanStepper", key: "rescanIntervalMinutes", start: 238, button: "stepUp", end: 240,
                  label: "Rescan a changed folder at most every 240 min" },
                { tag: "reconcile down", stepper: "reconcileStepper", key: "reconcileIntervalHours", start: 6, button: "stepDown", end: 5,
                  label: "Reconcile every 5 h" },
                { tag: "reconcile above the range", stepper: "reconcileStepper", key: "reconcileIntervalHours", start: 30, button: "stepDown", end: 24,
                  label: "Reconcile every 24 h" },
            ]
        }
        function test_steppers(data) {
            settings[data.key] = data.start
            const view = makeView()
            const stepper = findChild(view, data.stepper)
            compare(settings[data.key], data.start)
            compare(findChild(stepper, "stepperLabel").text.indexOf(String(data.start)) >= 0, true)
            mouseClick(findChild(stepper, data.button))
            compare(settings[data.key], data.end)
            compare(findChild(stepper, "stepperLabel").text, data.label)
        }

        function test_anOutOfRangeValueIsShownNotRewritten() {
            settings.rescanIntervalMinutes = 3
            const view = makeView()
            compare(findChild(findChild(view, "rescanStepper"), "stepperLabel").text, "Rescan a changed folder at most every 3 min")
            compare(settings.rescanIntervalMinutes, 3)
            verify(!findChild(findChild(view, "rescanStepper"), "stepDown").enabled)
        }

        function test_monitoringSwitchFollowsTheModel() {
            settings.monitoringEnabled = true
            const view = makeView()
            const toggle = findChild(view, "monitoringSwitch")
            compare(toggle.text, "Watch storage while Tallowmere runs")
            verify(!AppModel.isMonitoring)
            verify(!toggle.checked)
            mouseClick(toggle)
            verify(AppModel.isMonitoring)
            verify(settings.monitoringEnabled)
            verify(toggle.checked)
            mouseClick(toggle)
            verify(!AppModel.isMonitoring)
            verify(!settings.monitoringEnabled)
            verify(!toggle.checked)
        }

        function test_launchAtLoginShowsTheLoginItem() {
            SettingsFixture.setLoginItem(true, false)
            const view = makeView()
            const toggle = findChild(view, "launchAtLoginSwitch")
            verify(!settings.launchAtLogin)
            verify(toggle.checked)
            mouseClick(toggle)
            tryVerify(() => !AppModel.launchAtLoginEnabled)
            verify(!SettingsFixture.loginItem())
            verify(!toggle.checked)
            // The desktop refuses: the setting stays and the switch shows the login item as it is.
            SettingsFixture.setLoginItem(false, true)
            settings.launchAtLogin = false
            mouseClick(toggle)
            wait(100)
            verify(!SettingsFixture.loginItem())
            verify(!settings.launchAtLogin)
            verify(!toggle.checked)
        }

        function test_notificationsGoThroughThePermission() {
            const view = makeView()
            const toggle = findChild(view, "notificationsSwitch")
            compare(toggle.text, "Notify me about storage and cleanup")
            verify(!findChild(view, "notificationsDenied").visible)
            SettingsFixture.setGrantsNotifications(false)
            mouseClick(toggle)
            tryVerify(() => AppModel.notificationAuthorizationDenied)
            verify(!settings.notificationsEnabled)
            verify(!toggle.checked)
            verify(findChild(view, "notificationsDenied").visible)
            compare(findChild(view, "notificationsDenied").text, "No notification server answers on the session bus, so notifications are off.")

            SettingsFixture.setGrantsNotifications(true)
            mouseClick(toggle)
            tryVerify(() => settings.notificationsEnabled)
            verify(!AppModel.notificationAuthorizationDenied)
            verify(toggle.checked)
            mouseClick(toggle)
            verify(!settings.notificationsEnabled)
            verify(!toggle.checked)
        }

        function test_updatesOnThisBuild() {
            const view = makeView()
            compare(findChild(view, "version").text, PreferenceValues.version)
            verify(/^\d+\.\d+\.\d+ \(\d+\)$/.test(PreferenceValues.version), PreferenceValues.version)
            const problem = findChild(view, "updateProblem")
            verify(problem.visible)
            compare(problem.text, AppModel.updates.configurationProblem)
            verify(!findChild(view, "automaticChecksSwitch").visible)
            verify(!findChild(view, "automaticDownloadsSwitch").visible)
            verify(!findChild(view, "lastCheckedRow").visible)
            verify(!findChild(view, "checkForUpdatesButton").enabled)
            verify(!findChild(view, "feedURL").visible)
            SettingsFixture.setUpdatesUnconfigured("https://updates.example.com/appcast.xml")
            verify(findChild(view, "feedURL").visible)
            compare(findChild(view, "feedURL").text, "https://updates.example.com/appcast.xml")
        }

        function test_updatesWhenConfigured() {
            SettingsFixture.setUpdatesConfigured(true)
            const view = makeView()
            verify(!findChild(view, "updateProblem").visible)
            verify(findChild(view, "automaticChecksSwitch").visible)
            compare(findChild(view, "lastChecked").text, "2 hr. ago")
            ViewFixture.passMinutes(60)
            compare(findChild(view, "lastChecked").text, "3 hr. ago")
            mouseClick(findChild(view, "automaticChecksSwitch"))
            verify(AppModel.updates.automaticallyChecksForUpdates)
            const button = findChild(view, "checkForUpdatesButton")
            verify(button.enabled)
            mouseClick(button)
            compare(SettingsFixture.updateChecks(), 1)
        }

        function test_preservation() {
            const view = makeView()
            const prefix = findChild(view, "branchPrefixField")
            compare(prefix.text, settings.recoveryBranchPrefix)
            prefix.forceActiveFocus()
            prefix.selectAll()
            keyClick(Qt.Key_Delete)
            compare(settings.recoveryBranchPrefix, "")
            keyClick(Qt.Key_Space)
            compare(settings.recoveryBranchPrefix, " ")
            const draft = findChild(view, "draftPullRequestsSwitch")
            const before = settings.createDraftPullRequests
            mouseClick(draft)
            compare(settings.createDraftPullRequests, !before)
        }
    }
}
