import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// The first-run sheet's content. Placeholder until onboarding is built: the heading and "Done",
// which records that onboarding is complete.
Item {
    id: onboarding
    // The sheet closes on this; "Done" has stored the setting by then.
    signal done()

    implicitWidth: 520
    implicitHeight: 480

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 16

        ColumnLayout {
            spacing: 4
            Label {
                text: "Tallowmere"
                font: Theme.title2Semibold
            }
            Label {
                text: "Keep your work. Lose the clutter."
                font: Theme.callout
                color: Theme.secondaryText
            }
        }
        Item { Layout.fillHeight: true }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            Button {
                objectName: "onboardingDone"
                text: "Done"
                highlighted: true
                onClicked: {
                    AppModel.settings.hasCompletedOnboarding = true
                    onboarding.done()
                }
            }
        }
    }
}
