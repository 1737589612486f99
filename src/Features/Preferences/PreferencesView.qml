import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// The settings that have controls, each stored the moment it changes: free-space alerts,
// monitoring, notifications, growth alerts, updates and preservation. Monitoring, launch at login
// and turning notifications on go through the model; every other control writes its setting.
ScrollView {
    id: view
    readonly property var settings: AppModel.settings
    readonly property var updates: AppModel.updates

    contentWidth: availableWidth
    contentHeight: page.implicitHeight + 40

    ColumnLayout {
        id: page
        x: 20
        y: 20
        width: view.availableWidth - 40
        spacing: 18

        FormSection {
            objectName: "alertsSection"
            title: "Free space alerts"
            Layout.fillWidth: true

            LabeledRow {
                label: "Thresholds"
                ChoicePicker {
                    objectName: "thresholdModePicker"
                    Accessible.name: "Thresholds"
                    choices: PreferenceValues.thresholdModes
                    value: view.settings.thresholdMode
                    onPicked: mode => view.settings.thresholdMode = mode
                }
            }
            Label {
                objectName: "recommendation"
                textFormat: Text.PlainText
                visible: view.settings.thresholdMode === "smart" && AppModel.storage !== null
                text: AppModel.storage !== null ? PreferenceValues.recommendation(AppModel.storage.totalCapacity) : ""
                font: Theme.callout
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            LabeledRow {
                objectName: "warningPercentageRow"
                visible: view.settings.thresholdMode === "percentage"
                label: "Warn when free space falls below"
                ChoicePicker {
                    objectName: "warningPercentagePicker"
                    Accessible.name: "Warn when free space falls below"
                    choices: PreferenceValues.thresholdPresets
                    value: view.settings.warningPercentage
                    onPicked: fraction => view.settings.warningPercentage = fraction
                }
            }
            LabeledRow {
                objectName: "criticalPercentageRow"
                visible: view.settings.thresholdMode === "percentage"
                label: "Critical when free space falls below"
                ChoicePicker {
                    objectName: "criticalPercentagePicker"
                    Accessible.name: "Critical when free space falls below"
                    choices: PreferenceValues.thresholdPresets
                    value: view.settings.criticalPercentage
                    onPicked: fraction => view.settings.criticalPercentage = fraction
                }
            }
            Label {
                objectName: "criticalPercentageInForce"
                textFormat: Text.PlainText
                visible: view.settings.thresholdMode === "percentage" && text.length > 0
                text: PreferenceValues.criticalPercentageInForceNote(view.settings.warningPercentage,
                                                                     view.settings.criticalPercentage)
                font: Theme.callout
                color: Theme.orange
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            LabeledRow {
                objectName: "warningBytesRow"
                visible: view.settings.thresholdMode === "absolute"
                label: "Warn when free space falls below"
                GigabyteField {
                    id: warningBytesField
                    objectName: "warningBytesField"
                    name: "Warn when free space falls below"
                    settings: view.settings
                    key: "warningAbsoluteBytes"
                }
            }
            FieldRefusal {
                objectName: "warningBytesRefusal"
                text: view.settings.thresholdMode === "absolute" ? warningBytesField.refusal : ""
            }
            LabeledRow {
                objectName: "criticalBytesRow"
                visible: view.settings.thresholdMode === "absolute"
                label: "Critical when free space falls below"
                GigabyteField {
                    id: criticalBytesField
                    objectName: "criticalBytesField"
                    name: "Critical when free space falls below"
                    settings: view.settings
                    key: "criticalAbsoluteBytes"
                }
            }
            FieldRefusal {
                objectName: "criticalBytesRefusal"
                text: view.settings.thresholdMode === "absolute" ? criticalBytesField.refusal : ""
            }
            Label {
                objectName: "criticalBytesInForce"
                textFormat: Text.PlainText
                visible: view.settings.thresholdMode === "absolute" && text.length > 0
                text: PreferenceValues.criticalBytesInForceNote(view.settings.warningAbsoluteBytes,
                                                                view.settings.criticalAbsoluteBytes)
                font: Theme.callout
                color: Theme.orange
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            LabeledRow {
                label: "Currently"
                Label {
                    objectName: "currentThresholds"
                    textFormat: Text.PlainText
                    text: AppModel.thresholds.summary
                    color: Theme.secondaryText
                }
            }
        }

        FormSection {
            objectName: "monitoringSection"
            title: "Monitoring"
            Layout.fillWidth: true

            SettingSwitch {
                objectName: "monitoringSwitch"
                text: "Watch storage while Tallowmere runs"
                shown: AppModel.isMonitoring
                onUserToggled: AppModel.toggleMonitoring()
            }
            SettingSwitch {
                objectName: "launchAtLoginSwitch"
                text: "Launch at login"
                shown: AppModel.launchAtLoginEnabled
                onUserToggled: on => AppModel.setLaunchAtLogin(on)
            }
            SettingStepper {
                objectName: "rescanStepper"
                prefix: "Rescan a changed folder at most every "
                suffix: " min"
                value: view.settings.rescanIntervalMinutes
                from: 5
                to: 240
                step: 5
                onChanged: minutes => view.settings.rescanIntervalMinutes = minutes
            }
            SettingStepper {
                objectName: "reconcileStepper"
                prefix: "Reconcile every "
                suffix: " h"
                value: view.settings.reconcileIntervalHours
                from: 1
                to: 24
                onChanged: hours => view.settings.reconcileIntervalHours = hours
            }
        }

        FormSection {
            objectName: "notificationsSection"
            title: "Notifications"
            Layout.fillWidth: true

            SettingSwitch {
                objectName: "notificationsSwitch"
                text: "Notify me about storage and cleanup"
                shown: view.settings.notificationsEnabled
                onUserToggled: on => {
                    if (on)
                        AppModel.enableNotifications()
                    else
                        view.settings.notificationsEnabled = false
                }
            }
            SymbolLabel {
                objectName: "notificationsDenied"
                visible: AppModel.notificationAuthorizationDenied
                text: "No notification server answers on the session bus, so notifications are off."
                symbolName: "bell.slash"
                tint: Theme.secondaryText
                textColor: Theme.secondaryText
                font: Theme.callout
                Layout.fillWidth: true
            }
            Label {
                textFormat: Text.PlainText
                text: "Tallowmere posts one notification per incident and replaces it rather than stacking repeats."
                font: Theme.callout
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        FormSection {
            objectName: "growthSection"
            title: "Growth alerts"
            Layout.fillWidth: true

            LabeledRow {
                label: "Alert when a folder grows by"
                GigabyteField {
                    id: growthBytesField
                    objectName: "growthBytesField"
                    name: "Alert when a folder grows by"
                    settings: view.settings
                    key: "growthAbsoluteBytes"
                }
            }
            FieldRefusal {
                objectName: "growthBytesRefusal"
                text: growthBytesField.refusal
            }
            LabeledRow {
                label: "Or grows by"
                ChoicePicker {
                    objectName: "growthFractionPicker"
                    Accessible.name: "Or grows by"
                    choices: PreferenceValues.growthFractions
                    value: view.settings.growthRelativeFraction
                    onPicked: fraction => view.settings.growthRelativeFraction = fraction
                }
            }
            Label {
                textFormat: Text.PlainText
                text: "Measured over the last 24 hours."
                font: Theme.callout
                color: Theme.secondaryText
            }
        }

        FormSection {
            objectName: "updatesSection"
            title: "Updates"
            Layout.fillWidth: true

            LabeledRow {
                label: "Version"
                Label {
                    objectName: "version"
                    textFormat: Text.PlainText
                    text: PreferenceValues.version
                    color: Theme.secondaryText
                    font: Theme.monospacedDigits(Theme.body)
                }
            }
            SettingSwitch {
                objectName: "automaticChecksSwitch"
                visible: view.updates.configurationProblem === null
                text: "Check for updates automatically"
                shown: view.updates.automaticallyChecksForUpdates
                onUserToggled: on => view.updates.automaticallyChecksForUpdates = on
            }
            SettingSwitch {
                objectName: "automaticDownloadsSwitch"
                visible: view.updates.configurationProblem === null
                text: "Download updates in the background"
                shown: view.updates.automaticallyDownloadsUpdates
                onUserToggled: on => view.updates.automaticallyDownloadsUpdates = on
            }
            LabeledRow {
                objectName: "lastCheckedRow"
                visible: view.updates.configurationProblem === null
                label: "Last checked"
                Label {
                    objectName: "lastChecked"
                    textFormat: Text.PlainText
                    text: Format.relativeDate(view.updates.lastUpdateCheckDate, AppModel.now)
                    color: Theme.secondaryText
                }
            }
            SymbolLabel {
                objectName: "updateProblem"
                visible: view.updates.configurationProblem !== null
                text: view.updates.configurationProblem ?? ""
                symbolName: "exclamationmark.triangle"
                tint: Theme.secondaryText
                textColor: Theme.secondaryText
                font: Theme.callout
                Layout.fillWidth: true
            }
            RowLayout {
                spacing: 10
                Layout.fillWidth: true
                Button {
                    objectName: "checkForUpdatesButton"
                    text: "Check for updates…"
                    enabled: view.updates.canCheckForUpdates
                    onClicked: view.updates.checkForUpdates()
                }
                Label {
                    objectName: "feedURL"
                    textFormat: Text.PlainText
                    visible: view.updates.feedURL !== null
                    text: view.updates.feedURL ?? ""
                    font: Theme.caption
                    color: Theme.secondaryText
                    elide: Text.ElideMiddle
                    Layout.fillWidth: true
                }
            }
        }

        FormSection {
            objectName: "preservationSection"
            title: "Preservation"
            Layout.fillWidth: true

            SettingSwitch {
                objectName: "draftPullRequestsSwitch"
                text: "Open a draft pull request when preserving"
                shown: view.settings.createDraftPullRequests
                onUserToggled: on => view.settings.createDraftPullRequests = on
            }
            SettingSwitch {
                objectName: "localFilesSwitch"
                text: "Copy small local-only files to the Recovery Vault"
                shown: view.settings.preserveSmallLocalFiles
                onUserToggled: on => view.settings.preserveSmallLocalFiles = on
            }
            LabeledRow {
                label: "Recovery branch prefix"
                TextField {
                    objectName: "branchPrefixField"
                    Accessible.name: "Recovery branch prefix"
                    placeholderText: "Prefix"
                    implicitWidth: 240
                    selectByMouse: true
                    font.family: Theme.monospaceFamily
                    text: view.settings.recoveryBranchPrefix
                    onTextEdited: view.settings.recoveryBranchPrefix = text
                }
            }
            SettingStepper {
                objectName: "retentionStepper"
                prefix: "Keep Recovery Vault files for "
                suffix: " days"
                value: view.settings.recoveryVaultRetentionDays
                from: 7
                to: 365
                step: 7
                onChanged: days => view.settings.recoveryVaultRetentionDays = days
            }
        }
    }
}
