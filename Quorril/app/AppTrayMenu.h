#pragma once

#include "pet/PetViewEnvironment.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QMenu;
class QSystemTrayIcon;

namespace quorril {

class AppDelegate;
class LanguageSetting;
class Preferences;

// The tray icon and its menu: return the pet to its corner, the language, the
// version line and Quit. Texts follow "quorril.language" live. Either button
// opens the menu. Where the desktop shows no tray, the pet's menu carries
// these entries (trayEntriesForPetMenu).
class AppTrayMenu : public QObject {
    Q_OBJECT
public:
    AppTrayMenu(AppDelegate &delegate, Preferences &preferences, std::function<void()> requestQuit,
                QObject *parent = nullptr);
    ~AppTrayMenu() override;

    // Makes and shows the icon; logs when the desktop offers no tray.
    void show();

    // Whether the desktop shows tray icons now; replaceable for tests.
    std::function<bool()> isSystemTrayAvailable;
    // None while the tray shows the menu.
    std::optional<PetViewEnvironment::TrayEntries> trayEntriesForPetMenu() const;

    // The menu and its items, made on first use.
    QMenu *menu() { ensureMenu(); return m_menu.get(); }
    QAction *returnToCornerAction() { ensureMenu(); return m_returnToCorner; }
    QMenu *languageMenu() { ensureMenu(); return m_languageMenu; }
    QAction *chineseAction() { ensureMenu(); return m_chinese; }
    QAction *englishAction() { ensureMenu(); return m_english; }
    QAction *versionAction() { ensureMenu(); return m_version; }
    QAction *quitAction() { ensureMenu(); return m_quit; }
    // None until shown.
    QSystemTrayIcon *trayIcon() const { return m_trayIcon.get(); }

private:
    void ensureMenu();
    void retranslate();
    void refreshEnabledStates();

    AppDelegate &m_delegate;
    Preferences &m_preferences;
    std::unique_ptr<LanguageSetting> m_languageSetting;
    std::function<void()> m_requestQuit;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_trayIcon;
    QAction *m_returnToCorner = nullptr;
    QMenu *m_languageMenu = nullptr;
    QActionGroup *m_languageGroup = nullptr;
    QAction *m_chinese = nullptr;
    QAction *m_english = nullptr;
    QAction *m_version = nullptr;
    QAction *m_quit = nullptr;
};

} // namespace quorril
