#include "QuorrilApp.h"

#include "AppDelegate.h"
#include "AppTrayMenu.h"
#include "PetViewStandardEnvironment.h"
#include "common/AppFeatureActivity.h"
#include "foundation/NotificationCenter.h"

#include "pet/PetWindowControlling.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSessionManager>

namespace quorril {

QuorrilApp::QuorrilApp(AppFeatureFactory &factory, AppUpdateManager &updateManager, Preferences &preferences,
                       QObject *parent)
    : QObject(parent)
    , m_delegate(std::make_unique<AppDelegate>(factory, updateManager, NotificationCenter::defaultCenter(),
                                               AppFeatureActivity::shared()))
    , m_trayMenu(std::make_unique<AppTrayMenu>(*m_delegate, preferences, [this] { requestTermination(); }))
{
    // The pet's menu quits the same way as the tray and the signals, and
    // carries the tray's entries where no tray shows them.
    setPetShellHooks({[this] { requestTermination(); }, [this] { return m_trayMenu->trayEntriesForPetMenu(); }});
    // Quitting that does not pass here (the session manager, say) still saves the pet's place.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (!m_isTerminating)
            m_delegate->applicationWillTerminate();
    });
    // A log-out asks too: while an update waits for confirmation it is refused in favour of the update panel.
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
            if (m_delegate->applicationShouldTerminate() != AppDelegate::TerminateReply::terminateNow
                && manager.allowsInteraction())
                manager.cancel();
        });
    }
}

QuorrilApp::~QuorrilApp()
{
    setPetShellHooks({});
}

void QuorrilApp::start()
{
    m_delegate->applicationDidFinishLaunching();
    // The tray waits for the pet's first frame: its widgets menu and the
    // status-notifier probe (which, without a session bus address, has the
    // bus library try to launch one) would otherwise come before it.
    const PetWindowControlling *pet = m_delegate->petWindowController();
    const auto *panel = qobject_cast<const QQuickWindow *>(pet ? pet->panel() : nullptr);
    if (!panel) {
        m_trayMenu->show();
        return;
    }
    connect(panel, &QQuickWindow::frameSwapped, this, [this] { m_trayMenu->show(); },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

bool QuorrilApp::requestTermination()
{
    if (m_isTerminating)
        return true;
    if (m_delegate->applicationShouldTerminate() != AppDelegate::TerminateReply::terminateNow)
        return false;
    m_isTerminating = true;
    m_delegate->applicationWillTerminate();
    QCoreApplication::quit();
    return true;
}

} // namespace quorril
