#pragma once

#include <QObject>
#include <memory>

namespace quorril {

class AppDelegate;
class AppFeatureFactory;
class AppTrayMenu;
class AppUpdateManager;
class Preferences;

// The program: the application delegate and the tray menu. Every way of
// quitting (the tray's and the pet's Quit, SIGTERM, SIGINT) goes through
// requestTermination().
class QuorrilApp : public QObject {
    Q_OBJECT
public:
    QuorrilApp(AppFeatureFactory &factory, AppUpdateManager &updateManager, Preferences &preferences,
               QObject *parent = nullptr);
    ~QuorrilApp() override;

    void start();
    // Asks the delegate; quits the event loop when it agrees. Returns whether it did.
    bool requestTermination();

    AppDelegate &delegate() const { return *m_delegate; }
    AppTrayMenu &trayMenu() const { return *m_trayMenu; }

private:
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<AppTrayMenu> m_trayMenu;
    bool m_isTerminating = false;
};

} // namespace quorril
