#pragma once

#include "ui/DeferredQuickView.h"
#include "AppUpdateViewModel.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>


namespace quorril {

class AppUpdateManager;
class AppUpdatePanelCloseGuard;
class Preferences;

// Owns the update confirmation panel: a 430 x 205 frameless panel above
// other windows on every desktop, centred on the screen. The user cannot
// close it; it goes when the program quits into the installer (or when the
// program closes every window itself).
class AppUpdateWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr int panelWidth = 430;
    static constexpr int panelHeight = 205;

    explicit AppUpdateWindowController(AppUpdateManager &manager, QObject *parent = nullptr);
    AppUpdateWindowController(AppUpdateManager &manager, Preferences &preferences, QObject *parent = nullptr);
    ~AppUpdateWindowController() override;

    // A fresh view in the panel, centred and brought to the front.
    void showConfirmation();
    bool isPanelVisible() const;

    QQuickView *panel() const { return m_panel.get(); }
    AppUpdateViewModel *viewModel() const { return m_viewModel; }

private:
    AppUpdateManager &m_manager;
    Preferences &m_preferences;
    mutable DeferredQuickView m_panel;
    QPointer<AppUpdateViewModel> m_viewModel;
    std::unique_ptr<AppUpdatePanelCloseGuard> m_closeGuard;
};

} // namespace quorril
