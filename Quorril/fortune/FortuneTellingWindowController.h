#pragma once

#include "FortuneFormWindow.h"
#include "FortuneTellingForm.h"

namespace quorril {

// The fortune-telling window (640 x 760, at least 570 x 640).
class FortuneTellingWindowController final : public FortuneFormWindow {
    Q_OBJECT
public:
    static constexpr QSize initialSize{640, 760};
    static constexpr QSize minimumSize{570, 640};

    // Submitting hides the window, then calls `onSubmit` once with the request
    // and the form's language; closing the window calls nothing.
    FortuneTellingWindowController(AuthenticationManager &authentication, FortuneTellingForm::OnSubmit onSubmit,
                                   QObject *parent = nullptr);
    FortuneTellingWindowController(FortuneFormWindowEnvironment environment, FortuneTellingForm::OnSubmit onSubmit,
                                   QObject *parent = nullptr);

    FortuneTellingForm *tellingForm() const { return static_cast<FortuneTellingForm *>(form()); }

protected:
    FortuneFormModel *makeForm(const FortuneFormContext &context) override;
    QString formProperty() const override { return QStringLiteral("tellingForm"); }

private:
    FortuneTellingForm::OnSubmit m_onSubmit;
};

} // namespace quorril
