#pragma once

#include "audio/VoiceInputRecorder.h"
#include "foundation/CancellationToken.h"
#include "ui/DeferredQuickView.h"

#include <QObject>
#include <QPointer>
#include <QQuickView>
#include <QRectF>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QQmlComponent;
class QQmlEngine;


namespace quorril {

class AppFeatureActivity;
class NotificationCenter;
class Clock;
class ClockTimer;
class ConversationAccountGate;
class ConversationStore;
class FullConversationViewModel;
class Preferences;
class ScreenList;

// Owns the one conversation window of the process: shows it (a new
// presentation of the store each time), places it on its first show, keeps
// the frame and the full-screen state the user leaves it with, and hides it
// on close without destroying it.
class ConversationWindowController final : public QObject {
    Q_OBJECT
public:
    struct Environment {
        ConversationStore &store;
        ConversationAccountGate &gate;
        Preferences &preferences;
        AppFeatureActivity &activity;
        NotificationCenter &center;
        Clock &clock;
        ScreenList &screens;
    };

    static constexpr auto userFrameKey = "quorril.conversationWindow.userFrame.v1";
    static constexpr auto fullScreenKey = "quorril.conversationWindow.fullScreen";
    static constexpr std::chrono::milliseconds moveSaveDelay{180};
    // A run of resizes (edge drags, maximising) is saved once it has been quiet
    // this long: X11 reports no start or end of a live resize.
    static constexpr std::chrono::milliseconds resizeSaveDelay{280};
    // Geometry changes this soon after the program set a frame are the
    // window manager settling it, not the user.
    static constexpr std::chrono::milliseconds programmaticFrameGuard{300};

    // `viewSource` empty: a window without content (for tests). `recorder`
    // none: one that records from the default input.
    ConversationWindowController(Environment environment, std::function<std::optional<QString>()> deviceIMEIProvider,
                                 std::unique_ptr<VoiceInputRecorder> recorder = {},
                                 QUrl viewSource = defaultViewSource(), QQmlEngine *engine = nullptr,
                                 QObject *parent = nullptr);
    ~ConversationWindowController() override;

    static QUrl defaultViewSource();

    void showConversation(const std::optional<QRectF> &anchor);
    // Shows the conversation, then sends `text` as a typed question once no
    // reply is in progress.
    void showConversation(const QString &sending, const std::optional<QRectF> &anchor);
    void hideAll();
    void prepareForApplicationTermination();
    // Compiles the view's types in the background while the program is idle,
    // so that the first show only builds the view; builds nothing itself.
    void prepareView();

    // Made on first use, like the view's content.
    QQuickView *window() const { return m_window.get(); }
    FullConversationViewModel *viewModel() const { return m_viewModel; }
    VoiceInputRecorder &recorder() const { return *m_recorder; }
    bool shouldUseFullScreen() const { return m_shouldUseFullScreen; }

private:
    void configureConversationWindow(QQuickView &window);
    void updateTitle();
    void loadViewIfNeeded();
    void placeOnFirstShow();
    void applyProgrammaticFrame(const QRect &frame);
    void holdProgrammaticGuard();
    void userMoved();
    void userResized();
    void saveUserAdjustedFrame();
    void windowStateDidChange();
    void returnToFullScreenIfNeeded();
    void visibilityDidChange(bool visible);

    Environment m_env;
    std::function<std::optional<QString>()> m_deviceIMEIProvider;
    std::unique_ptr<VoiceInputRecorder> m_recorder;
    mutable DeferredQuickView m_window;
    QUrl m_viewSource;
    // The view's types being compiled ahead, kept until the view is loaded.
    QPointer<QQmlComponent> m_preparedView;
    FullConversationViewModel *m_viewModel = nullptr;
    QRectF m_latestPetFrame;
    bool m_hasPlacedWindow = false;
    bool m_isRestoringFullScreen = false;
    bool m_isApplyingProgrammaticFrame = false;
    bool m_shouldUseFullScreen = false;
    bool m_wasFullScreen = false;
    ClockTimer *m_moveSaveTimer = nullptr;
    ClockTimer *m_resizeSaveTimer = nullptr;
    ClockTimer *m_guardTimer = nullptr;
    CancellationToken m_pendingSend;
};

} // namespace quorril
