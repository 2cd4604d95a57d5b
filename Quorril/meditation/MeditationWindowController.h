#pragma once

#include "ui/DeferredQuickView.h"
#include "l10n/AppLanguage.h"
#include "l10n/L10nKey.h"
#include "characters/PetCharacter.h"

#include <QObject>
#include <QPointer>


namespace quorril {

class AppFeatureActivity;
class AuthenticationManager;
class MeditationStore;
class MeditationViewState;

// Owns the meditation panel: a fixed 880 x 600 window with only a close
// button, on every desktop. Its two buttons become store operations behind
// the account's sign-in gate; the primary button also switches on the
// meditation lock, which covers the conversation and the music until the
// panel closes or is hidden. Closing stops the meditation.
class MeditationWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr int panelWidth = 880;
    static constexpr int panelHeight = 600;

    MeditationWindowController(MeditationStore &store, AuthenticationManager &authentication,
                               QObject *parent = nullptr);
    MeditationWindowController(MeditationStore &store, AuthenticationManager &authentication,
                               AppFeatureActivity &activity, QObject *parent = nullptr);
    ~MeditationWindowController() override;

    void show(PetCharacter character);
    // Stops the meditation and orders the panel out without closing it.
    void hide();

    MeditationStore &store() const { return m_store; }
    QQuickView *panel() const { return m_panel.get(); }
    MeditationViewState *viewState() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void installView(PetCharacter character);
    void windowWillClose();
    void performPrimaryAction(PetCharacter character, AppLanguage language, L10nKey requestCommandKey,
                              L10nKey themedRequestCommandFormatKey);
    void performNextAction(PetCharacter character, AppLanguage language, L10nKey requestCommandKey,
                           L10nKey themedRequestCommandFormatKey);

    MeditationStore &m_store;
    AuthenticationManager &m_authentication;
    AppFeatureActivity &m_activity;
    mutable DeferredQuickView m_panel;
    QPointer<MeditationViewState> m_viewState;
};

} // namespace quorril
