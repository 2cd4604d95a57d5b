import QtQuick
import Quorril.Ui

// The kit's tooltip for a control of the kit, made the first time it is to
// show: a window holds many buttons and chips, few of which are ever rested
// on, and a tooltip is a popup with a shadow, a plate and a text of its own.
// Once made it stays, so that it closes as any tooltip does.
Loader {
    id: holder
    property bool shown: false
    property string text
    // The tooltip's object name, for a test to find it once it is made.
    property string tipName
    // Opens below its control rather than above it.
    property bool below: false

    active: false
    onShownChanged: if (shown) active = true

    sourceComponent: Component {
        ToolTip {
            // Qt 6.4's checker does not let a component see the ids of its file.
            readonly property HoverToolTip owner: holder // qmllint disable unqualified
            parent: owner.parent
            y: owner.below ? owner.parent.height + 4 : -implicitHeight - 4
            objectName: owner.tipName
            visible: owner.shown
            text: owner.text
        }
    }
}
