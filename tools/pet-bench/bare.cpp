// The baselines: a transparent frameless 505 x 836 Qt Quick window with one
// 184 px image where the program draws its character, on the software
// renderer, that follows a drag with the left button and opens a plain
// 680 x 720 window with a list of --rows rows on a double click or on the line
// "open" on standard input. With --panel WxH it shows only a plain window of
// that size.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSocketNotifier>

#include <unistd.h>

namespace {

// Drag moves the window by the pointer's offset from where it was pressed in the image. The
// pointer stays over the same image point, so the offset does not grow. `openList` builds the list
// window once and shows it again on later calls. The first text is a greeting, then `rows - 1`
// alternating lines: rows 4 gives the greeting, Question 1, Answer 2, Question 3. A `rows` of 0 or
// 1 gives only the greeting.
const char *const petQml = R"(
import QtQuick
Window {
    id: pet
    property int rows: 0
    property Window list: null
    width: 505; height: 836; x: 40; y: 80
    flags: Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: "transparent"
    visible: true
    title: "pet-bench-bare"
    function openList() {
        if (!list) {
            const texts = ["Hello. What is on your mind today?"]
            for (let i = 1; i < rows; ++i)
                texts.push(i % 2 ? "Question number " + i + ": how do I keep calm when the day runs away?"
                                 : "Answer " + i + ". Breathe out slowly, let the shoulders drop, and take the "
                                   + "next small step only; the rest of the day can wait for its turn.")
            list = listWindow.createObject(null, {texts: texts})
        }
        list.show()
        list.requestActivate()
    }
    Component {
        id: listWindow
        Window {
            property var texts: []
            width: 680; height: 720
            x: (Screen.width - width) / 2; y: (Screen.height - height) / 2
            color: "white"
            title: "pet-bench-bare list"
            ListView {
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12
                model: texts
                delegate: Text {
                    width: ListView.view.width
                    wrapMode: Text.Wrap
                    font.pixelSize: 14
                    text: modelData
                }
            }
        }
    }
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
            onDoubleClicked: pet.openList()
        }
    }
}
)";

// Width and height come only from the initial properties set in `main`.
const char *const panelQml = R"(
import QtQuick
Window {
    x: (Screen.width - width) / 2; y: (Screen.height - height) / 2
    color: "white"
    visible: true
    title: "pet-bench-bare panel"
}
)";

} // namespace

int main(int argc, char **argv)
{
    // A platform already chosen by the caller is kept; otherwise xcb puts the windows on the X
    // server the bench inspects.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // Must run before any window is created to take effect.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // Without `--rows`, `indexOf` gives -1, so `value(0)` is the program path. Its `toInt()` is 0,
    // which means rows 0.
    const QString rows = arguments.value(arguments.indexOf(QStringLiteral("--rows")) + 1);
    const qsizetype panelAt = arguments.indexOf(QStringLiteral("--panel"));
    // Index 0 is the program itself, so only a later `--panel` counts. `"400x300"` splits into two
    // parts; anything that does not split into exactly two falls back to the pet window.
    const QStringList panel = panelAt > 0 ? arguments.value(panelAt + 1).split(u'x') : QStringList();

    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The URL only names the source in error messages.
    component.setData(panel.size() == 2 ? panelQml : petQml, QUrl(QStringLiteral("bare.qml")));
    QVariantMap properties;
    if (panel.size() == 2)
        properties = {{QStringLiteral("width"), panel[0].toInt()}, {QStringLiteral("height"), panel[1].toInt()}};
    else
        properties = {{QStringLiteral("rows"), rows.toInt()}};
    // Declared after the engine, so the window is destroyed before the engine that built it.
    std::unique_ptr<QObject> window(component.createWithInitialProperties(properties));
    if (!window) {
        qWarning("%s", qPrintable(component.errorString()));
        return 1;
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t length = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // End of input or a read error disables the notifier, so a closed stdin stops waking the
        // loop.
        if (length <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, length);
        // Partial lines wait in `pending`: `"op"` then `"en\n"` make one `"open"`. Only the pet
        // document defines `openList`.
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            if (pending.left(end).trimmed() == "open")
                QMetaObject::invokeMethod(window.get(), "openList");
            pending.remove(0, end + 1);
        }
    });
    return app.exec();
}
