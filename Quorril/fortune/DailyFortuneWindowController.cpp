/*
 * Builds the daily-fortune window on the shared form window and supplies the form it shows,
 * wrapping the caller's submit callback.
 */
#include "DailyFortuneWindowController.h"

namespace quorril {

// Derives the environment from the authentication manager (identity lookup plus the shared
// services), then delegates.
DailyFortuneWindowController::DailyFortuneWindowController(L10nKey submitTitleKey,
                                                           AuthenticationManager &authentication,
                                                           DailyFortuneForm::OnSubmit onSubmit, QObject *parent)
    : DailyFortuneWindowController(submitTitleKey, FortuneFormWindowEnvironment::from(authentication),
                                   std::move(onSubmit), parent)
{
}

DailyFortuneWindowController::DailyFortuneWindowController(L10nKey submitTitleKey,
                                                           FortuneFormWindowEnvironment environment,
                                                           DailyFortuneForm::OnSubmit onSubmit, QObject *parent)
    : FortuneFormWindow(AppFeatureActivity::Feature::dailyFortune, initialSize, minimumSize,
                        QUrl(QStringLiteral("qrc:/Quorril/Fortune/DailyFortuneView.qml")), std::move(environment),
                        parent)
    , m_submitTitleKey(submitTitleKey)
    , m_onSubmit(std::move(onSubmit))
{
}

FortuneFormModel *DailyFortuneWindowController::makeForm(const FortuneFormContext &context)
{
    // The guarded pointer lets the callback return quietly if the controller is destroyed before
    // the form submits.
    QPointer<DailyFortuneWindowController> self(this);
    auto submitted = [self](const DailyFortuneRequest &request, AppLanguage language) {
        if (!self)
            return;
        // self is checked again after close(), and the stored callback is skipped when none was
        // given.
        self->close();
        if (self && self->m_onSubmit)
            self->m_onSubmit(request, language);
    };
    // Parented to the controller, so the form is deleted with it.
    return new DailyFortuneForm(context, m_submitTitleKey, submitted, this);
}

} // namespace quorril
