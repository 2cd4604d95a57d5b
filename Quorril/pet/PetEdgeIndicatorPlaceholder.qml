import QtQuick

// Stands in for the edge-dock indicator view: a plain door frame.
Rectangle {
    property string edge: "left"
    property real characterScale: 1.0
    color: "#6b4a2b"
    radius: 2.5
    Rectangle {
        width: 3
        height: parent.height - 6
        anchors.verticalCenter: parent.verticalCenter
        x: parent.edge === "left" ? 0 : parent.width - width
        color: "#1d140c"
    }
}
