#include "QuorrilApp.h"

#include "AppDelegate.h"
#include "AppTrayMenu.h"
#include "PetViewStandardEnvironment.h"
#include "kit/AppFeatureActivity.h"
#include "foundation/AppNotificationCenter.h"

#include <QGuiApplication>
#include <QSessionManager>

namespace quorril {

QuorrilApp::QuorrilApp(AppFeatureFactory &factory, AppUpdateManager &updateManager, Preferences &preferences,
                       QObject *parent)
    : QObject(parent)
    , m_delegate(std::make_unique<AppDelegate>(factory, updateManager, AppNotificationCenter::defaultCenter(),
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
    m_trayMenu->show();
    m_delegate->applicationDidFinishLaunching();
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
