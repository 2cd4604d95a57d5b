#pragma once

#include "DailyFortuneForm.h"
#include "FortuneFormWindow.h"

namespace quorril {

// The daily-fortune window (620 x 720, at least 560 x 620). The pet's window
// sends the submitted request into the conversation; the reminder window
// builds a second one that collects the profile of a fortune reminder.
class DailyFortuneWindowController final : public FortuneFormWindow {
    Q_OBJECT
public:
    static constexpr QSize initialSize{620, 720};
    static constexpr QSize minimumSize{560, 620};

    // Submitting hides the window, then calls `onSubmit` once with the request
    // and the form's language; closing the window calls nothing.
    DailyFortuneWindowController(L10nKey submitTitleKey, AuthenticationManager &authentication,
                                 DailyFortuneForm::OnSubmit onSubmit, QObject *parent = nullptr);
    DailyFortuneWindowController(L10nKey submitTitleKey, FortuneFormWindowEnvironment environment,
                                 DailyFortuneForm::OnSubmit onSubmit, QObject *parent = nullptr);

    L10nKey submitTitleKey() const { return m_submitTitleKey; }
    DailyFortuneForm *dailyForm() const { return static_cast<DailyFortuneForm *>(form()); }

protected:
    FortuneFormModel *makeForm(const FortuneFormContext &context) override;

private:
    L10nKey m_submitTitleKey;
    DailyFortuneForm::OnSubmit m_onSubmit;
};

} // namespace quorril
