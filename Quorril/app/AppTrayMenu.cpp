#include "AppTrayMenu.h"

#include "AppDelegate.h"
#include "AppLog.h"
#include "TrayIconImage.h"
#include "l10n/AppLanguage.h"
#include "l10n/L10n.h"
#include "l10n/LanguageSetting.h"
#include "foundation/Preferences.h"
#include "update/AppVersion.h"

#include <QActionGroup>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

namespace quorril {

AppTrayMenu::AppTrayMenu(AppDelegate &delegate, Preferences &preferences, std::function<void()> requestQuit,
                         QObject *parent)
    : QObject(parent)
    , m_delegate(delegate)
    , m_preferences(preferences)
    , m_languageSetting(std::make_unique<LanguageSetting>(preferences))
    , m_requestQuit(std::move(requestQuit))
{
    isSystemTrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
}

// Made on first use, after the pet's first frame: nothing of it shows before the tray does.
void AppTrayMenu::ensureMenu()
{
    if (m_menu)
        return;
    m_menu = std::make_unique<QMenu>();
    m_returnToCorner = m_menu->addAction(QString());
    connect(m_returnToCorner, &QAction::triggered, this, [this] { m_delegate.movePetToDefaultPosition(); });

    m_languageMenu = m_menu->addMenu(QString());
    m_languageGroup = new QActionGroup(m_languageMenu);
    m_languageGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    // The choices are fixed texts, not looked up by language.
    m_chinese = m_languageMenu->addAction(QStringLiteral("中文"));
    m_english = m_languageMenu->addAction(QStringLiteral("English"));
    for (QAction *choice : {m_chinese, m_english}) {
        choice->setCheckable(true);
        m_languageGroup->addAction(choice);
    }
    connect(m_chinese, &QAction::triggered, this, [this] { m_languageSetting->choose(QStringLiteral("chinese")); });
    connect(m_english, &QAction::triggered, this, [this] { m_languageSetting->choose(QStringLiteral("english")); });

    m_menu->addSeparator();
    m_version = m_menu->addAction(QString());
    m_version->setEnabled(false);

    m_quit = m_menu->addAction(QString());
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(m_quit, &QAction::triggered, this, [this] { m_requestQuit(); });

    // From here on the texts follow the language and the items the update gate.
    connect(&m_preferences, &Preferences::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String(AppLanguage::preferenceKey))
            retranslate();
    });
    connect(&m_delegate, &AppDelegate::isUseBlockedByUpdateChanged, this, &AppTrayMenu::refreshEnabledStates);
    connect(&m_delegate, &AppDelegate::isUpdateConfirmationRequiredChanged, this, &AppTrayMenu::refreshEnabledStates);
    retranslate();
    refreshEnabledStates();
}

AppTrayMenu::~AppTrayMenu() = default;

std::optional<PetViewEnvironment::TrayEntries> AppTrayMenu::trayEntriesForPetMenu() const
{
    if (isSystemTrayAvailable && isSystemTrayAvailable())
        return std::nullopt;
    QPointer<AppDelegate> delegate(&m_delegate);
    return PetViewEnvironment::TrayEntries{!m_delegate.isUseBlockedByUpdate(),
                                           [delegate] {
                                               if (delegate)
                                                   delegate->movePetToDefaultPosition();
                                           },
                                           AppVersion::current()};
}

void AppTrayMenu::show()
{
    if (!isSystemTrayAvailable())
        qCInfo(lcApp) << "No system tray is available; the pet's context menu offers the same choices.";
    if (!m_trayIcon) {
        ensureMenu();
        // Made only now: the icon asks the session bus for a status-notifier
        // host as it is made, which without a bus has the bus library try to
        // launch one.
        m_trayIcon = std::make_unique<QSystemTrayIcon>(trayIconImage());
        m_trayIcon->setContextMenu(m_menu.get());
        m_trayIcon->setToolTip(L10n::text(L10nKey::petAccessibility, m_languageSetting->language()));
        // Panels on Linux open a tray icon's menu with the left button too.
        connect(m_trayIcon.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger)
                        m_menu->popup(QCursor::pos());
                });
    }
    m_trayIcon->show();
}

void AppTrayMenu::retranslate()
{
    const AppLanguage language = m_languageSetting->language();
    m_returnToCorner->setText(L10n::text(L10nKey::returnToCorner, language));
    m_languageMenu->setTitle(L10n::text(L10nKey::language, language));
    m_version->setText(L10n::text(L10nKey::settingsTitle, language) + QStringLiteral(" · ") + AppVersion::current());
    m_quit->setText(L10n::text(L10nKey::quit, language));
    if (m_trayIcon)
        m_trayIcon->setToolTip(L10n::text(L10nKey::petAccessibility, language));

    // The stored text picks the choice; with nothing stored, the language shown does.
    const QString key = QString::fromLatin1(AppLanguage::preferenceKey);
    const QString stored = m_preferences.contains(key) ? m_preferences.string(key) : language.rawValue();
    m_chinese->setChecked(stored == QLatin1String("chinese"));
    m_english->setChecked(stored == QLatin1String("english"));
}

void AppTrayMenu::refreshEnabledStates()
{
    m_returnToCorner->setEnabled(!m_delegate.isUseBlockedByUpdate());
    m_quit->setEnabled(!m_delegate.isUpdateConfirmationRequired());
}

} // namespace quorril
