#pragma once

#include "ui/DeferredQuickView.h"
#include "MusicPlayerStore.h"
#include "characters/PetCharacter.h"

#include <QObject>
#include <QPointer>
#include <optional>


namespace quorril {

class AppFeatureActivity;
class AuthenticationManager;
class MusicPlayerViewModel;
class Preferences;

// Owns the music panel (480 x 330, titled with only a close button, moved by
// its background) and the program's one music store. Showing it scopes the
// store to the character's device and rebuilds the view; closing it stops
// the music. Main thread only.
class MusicPlayerWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr int panelWidth = 480;
    static constexpr int panelHeight = 330;

    struct Dependencies {
        AuthenticationManager *authentication = nullptr; // default: the shared account
        AppFeatureActivity *featureActivity = nullptr;   // default: the shared one
        Preferences *preferences = nullptr;              // default: the standard preferences
        MusicPlayerStore::Options store;
    };

    explicit MusicPlayerWindowController(QObject *parent = nullptr);
    explicit MusicPlayerWindowController(Dependencies dependencies, QObject *parent = nullptr);
    ~MusicPlayerWindowController() override;

    void show(PetCharacter character);
    // Hides the panel without stopping anything (the caller stops the store).
    void orderOut();
    // What the window's close button does: stop the music, mark the feature inactive.
    void windowWillClose();

    MusicPlayerStore &store() { return *m_store; }
    QQuickView *panel() const { return m_panel.get(); }
    MusicPlayerViewModel *viewModel() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void installView(PetCharacter character);

    AuthenticationManager &m_authentication;
    AppFeatureActivity &m_featureActivity;
    Preferences &m_preferences;
    MusicPlayerStore *m_store;
    mutable DeferredQuickView m_panel;
    QPointer<MusicPlayerViewModel> m_viewModel;
};

} // namespace quorril
