import QtQuick

// Makes an overlay the first time it is wanted and keeps it, so that start-up
// draws the character without building texts nobody has asked for yet.
Loader {
    // Whether the overlay should show now.
    property bool wanted: false
    // True from the turn after the overlay was made: its first showing
    // animates from hidden like every later one.
    property bool ready: false
    property bool made: false

    active: wanted || made
    onLoaded: {
        made = true
        // Qt 6.4's checker takes Qt.callLater for a property.
        Qt.callLater(() => ready = true) // qmllint disable type
    }
}
