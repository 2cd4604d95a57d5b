#pragma once

#include "ui/DeferredQuickView.h"
#include "FortuneFormModel.h"
#include "common/AppFeatureActivity.h"
#include "characters/PetCharacter.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QUrl>
#include <functional>
#include <optional>


namespace quorril {

class AuthenticationManager;

// What a fortune window builds its forms from. The defaults are the
// program's shared objects; tests pass their own.
struct FortuneFormWindowEnvironment {
    // The device identity of the account's instance of a character, untrimmed.
    std::function<std::optional<QString>(PetCharacter)> deviceIMEI;
    Preferences *preferences = nullptr;
    ConversationActivityState *conversationActivity = nullptr;
    Clock *clock = nullptr;

    static FortuneFormWindowEnvironment from(AuthenticationManager &authentication);
};

// One ordinary window that shows a fresh fortune form for a character at
// every showing, hides (never destroys) itself when the form is submitted or
// closed, and keeps its feature marked active while it is shown.
class FortuneFormWindow : public QObject {
    Q_OBJECT
public:
    ~FortuneFormWindow() override;

    // Builds a new form from the device's stored draft; a hidden window is centred.
    void show(PetCharacter character);
    // Hides the window and marks the feature inactive.
    void close();

    QQuickView *window() const { return m_window.get(); }
    FortuneFormModel *form() const { return m_form; }

protected:
    FortuneFormWindow(AppFeatureActivity::Feature feature, QSize initialSize, QSize minimumSize, QUrl view,
                      FortuneFormWindowEnvironment environment, QObject *parent);

    FortuneFormContext contextFor(PetCharacter character) const;
    virtual FortuneFormModel *makeForm(const FortuneFormContext &context) = 0;
    // The view's root property that takes the form, typed as the view reads it.
    virtual QString formProperty() const { return QStringLiteral("form"); }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void installView(PetCharacter character);

    AppFeatureActivity::Feature m_feature;
    QUrl m_view;
    FortuneFormWindowEnvironment m_environment;
    mutable DeferredQuickView m_window;
    QPointer<FortuneFormModel> m_form;
};

} // namespace quorril
