/*
 * Sets up the fortune-telling window with its size, view and feature, and builds each new form
 * with a submit handler that hides the window before calling the caller's callback.
 */
#include "FortuneTellingWindowController.h"

namespace quorril {

FortuneTellingWindowController::FortuneTellingWindowController(AuthenticationManager &authentication,
                                                               FortuneTellingForm::OnSubmit onSubmit, QObject *parent)
    : FortuneTellingWindowController(FortuneFormWindowEnvironment::from(authentication), std::move(onSubmit), parent)
{
}

FortuneTellingWindowController::FortuneTellingWindowController(FortuneFormWindowEnvironment environment,
                                                               FortuneTellingForm::OnSubmit onSubmit, QObject *parent)
    : FortuneFormWindow(AppFeatureActivity::Feature::fortuneTelling, initialSize, minimumSize,
                        QUrl(QStringLiteral("qrc:/Quorril/Fortune/FortuneTellingView.qml")), std::move(environment),
                        parent)
    , m_onSubmit(std::move(onSubmit))
{
}

FortuneFormModel *FortuneTellingWindowController::makeForm(const FortuneFormContext &context)
{
    // The form's callback can outlive this controller, so it holds a guarded pointer and does
    // nothing once the controller is gone.
    QPointer<FortuneTellingWindowController> self(this);
    auto submitted = [self](const FortuneTellingRequest &request, AppLanguage language) {
        if (!self)
            return;
        self->close();
        // The pointer is checked again after close, so the callback is skipped if the controller
        // went away during it.
        if (self && self->m_onSubmit)
            self->m_onSubmit(request, language);
    };
    return new FortuneTellingForm(context, submitted, this);
}

} // namespace quorril
