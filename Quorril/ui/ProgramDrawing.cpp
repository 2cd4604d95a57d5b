#include "ProgramDrawing.h"

#include "PacedAnimationDriver.h"
#include "foundation/ProgramEnvironment.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace quorril {

void useProgramDrawing()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        ProgramEnvironment::set("QT_QPA_PLATFORM", "xcb");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // The idle pet redraws a small area a few times a second. With shared-memory
    // images Qt waits for the X server after every such frame (a round trip through
    // the event thread), and an update request waits 5 ms on a timer of its own:
    // together three wake-ups per frame instead of one. Plain image requests and an
    // immediate update cost one.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        ProgramEnvironment::set("QT_XCB_NO_MITSHM", "1");
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"))
        ProgramEnvironment::set("QT_QPA_UPDATE_IDLE_TIME", "0");
    // Installed as the application object is made, before any animation starts.
    qAddPreRoutine(&PacedAnimationDriver::installForProgram);
}

} // namespace quorril
