#pragma once

#include "PetPanel.h"
#include "PetScreenEdge.h"
#include "PetWindowControlling.h"
#include "platform/x11/ScreenInfo.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QUrl>
#include <memory>
#include <optional>

class QQmlEngine;
class QWindow;

namespace quorril {

class Clock;
class ClockTimer;
class DraggableHostingView;
class MouseDownMonitor;
class PanelMoveAnimation;
class PetAppearancePreferences;
class PetHitTestState;
class PetPositionStore;
class PointerSource;
class Preferences;
class ScreenList;

// Builds and owns everything that puts the pet on the desktop: the pet panel
// with its hosting view, the hit-test state, the edge indicator panel and the
// position store. Places the pet where the user left it for the current
// device, saves every move (a drag once, when it ends), shows and hides it,
// docks it at screen edges and asks the pet view to close its card on clicks
// elsewhere.
class PetWindowController : public QObject, public PetWindowControlling {
    Q_OBJECT
public:
    // What the controller runs against; tests pass fakes.
    struct Environment {
        ScreenList *screens = nullptr;
        PointerSource *pointer = nullptr;
        Clock *clock = nullptr;
        Preferences *defaults = nullptr;
        PetAppearancePreferences *appearance = nullptr;
        QQmlEngine *engine = nullptr;
        // The pet view and the dock indicator view; placeholders when empty.
        QUrl petViewUrl;
        QUrl indicatorViewUrl;
    };

    explicit PetWindowController(QObject *parent = nullptr);
    explicit PetWindowController(Environment environment, QObject *parent = nullptr);
    ~PetWindowController() override;

    void selectDeviceIMEI(const std::optional<QString> &imei) override;
    void show() override;
    void hide() override;
    void moveToDefaultPosition() override;
    void savePosition() override;
    // The panel's frame; off screen while the pet is docked and hidden.
    std::optional<QRectF> petFrame() const override;
    bool isPetOffEveryScreen() const override;

    PetPanel *panel() const override { return m_panel; }
    // Made when the pet first docks.
    PetPanel *edgeIndicatorPanel() { return &edgeIndicator(); }
    PetHitTestState *hitTestState() const { return m_hitTestState; }
    DraggableHostingView *hostingView() const { return m_hostingView; }
    PetAppearancePreferences &appearance() const { return *m_env.appearance; }

    std::optional<PetScreenEdge> dockedEdge() const { return m_dockedEdge; }
    std::optional<QRectF> dockedVisibleFrame() const { return m_dockedVisibleFrame; }
    bool isDockedPetRevealed() const { return m_isDockedPetRevealed; }
    bool isPerformingDockMovement() const { return m_isPerformingDockMovement; }
    bool isPresentationEnabled() const { return m_isPresentationEnabled; }
    bool isMouseRoutingActive() const;

    static constexpr int routingIntervalMs = 16;
    static constexpr int dockHideDelayMs = 520;

private:
    void configurePanel();
    void configureDragCallbacks();
    void restorePosition();
    void observeScreenParameters();
    void observeOutsideClicks();
    void loadViews();
    PetPanel::ScaleSource characterScaleSource() const;
    PetPanel &edgeIndicator();
    void movePanel(const QPointF &origin, bool animated);
    // Tells the pet view which part of the panel its screen shows.
    void updateScreenArea();
    QString artworkName() const;
    double scale() const;
    std::optional<ScreenInfo> screenContainingMostOf(const QRectF &frame) const;

    // Edge docking.
    void clearDocking();
    void dockIfNearScreenEdge();
    bool canDock(PetScreenEdge edge, const ScreenInfo &screen, const QRectF &windowFrame) const;
    void dock(PetScreenEdge edge, const ScreenInfo &screen, bool animated, bool persist, bool suppressImmediateReveal);
    void updateDockedMouseRouting();
    void revealDockedPet();
    void hideDockedPet();
    void refreshDockLayout();
    void handleScreenParametersChanged();
    void layoutIndicator(PetScreenEdge edge, const ScreenInfo &screen, double scale);

    Environment m_env;
    PetPanel *m_panel = nullptr;
    std::unique_ptr<PetPositionStore> m_positionStore;
    PetHitTestState *m_hitTestState = nullptr;
    DraggableHostingView *m_hostingView = nullptr;
    PetPanel *m_edgeIndicatorPanel = nullptr;
    ClockTimer *m_mouseRoutingTimer = nullptr;
    MouseDownMonitor *m_mouseDownMonitor = nullptr;
    PanelMoveAnimation *m_moveAnimation = nullptr;

    std::optional<QString> m_deviceIMEI;
    std::optional<PetScreenEdge> m_dockedEdge;
    std::optional<ScreenInfo> m_dockedScreen;
    std::optional<QRectF> m_dockedVisibleFrame;
    std::optional<double> m_dockedCharacterScale;
    bool m_isDockedPetRevealed = false;
    bool m_suppressRevealUntilIndicatorExit = false;
    std::optional<QDateTime> m_dockHideDeadline;
    int m_panelAnimationGeneration = 0;
    bool m_isPerformingDockMovement = false;
    bool m_isPresentationEnabled = false;
};

} // namespace quorril
