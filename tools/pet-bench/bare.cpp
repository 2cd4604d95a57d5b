// The baseline: a transparent frameless 505 x 836 Qt Quick window with one
// 184 px image where the program draws its character, on the software
// renderer, that follows a drag with the left button.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
Window {
    width: 505; height: 836; x: 40; y: 80
    flags: Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: "transparent"
    visible: true
    title: "pet-bench-bare"
    Image {
        source: "qrc:/characters/corwin-thale-idle.png"
        width: 184; height: 184
        x: (parent.width - width) / 2; y: parent.height - 44 - height
        MouseArea {
            anchors.fill: parent
            property point pressed
            onPressed: (mouse) => pressed = Qt.point(mouse.x, mouse.y)
            onPositionChanged: (mouse) => {
                const w = parent.Window.window
                w.x += mouse.x - pressed.x
                w.y += mouse.y - pressed.y
            }
        }
    }
}
)", QUrl(QStringLiteral("bare.qml")));
    std::unique_ptr<QObject> window(component.create());
    if (!window) {
        qWarning("%s", qPrintable(component.errorString()));
        return 1;
    }
    return app.exec();
}
