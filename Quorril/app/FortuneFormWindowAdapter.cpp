/*
 * Wraps a fortune form window so the delegate can show and hide it, and builds the daily-fortune
 * and fortune-telling variants. Each factory turns the form's submit callback into a
 * FortunePromptSubmission.
 */
#include "FortuneFormWindowAdapter.h"

#include "fortune/DailyFortuneWindowController.h"
#include "fortune/FortuneTellingWindowController.h"
#include "service/AuthenticationManager.h"

namespace quorril {

FortuneFormWindowAdapter::FortuneFormWindowAdapter(std::unique_ptr<FortuneFormWindow> window)
    : m_window(std::move(window))
{
}

FortuneFormWindowAdapter::~FortuneFormWindowAdapter() = default;

void FortuneFormWindowAdapter::show(PetCharacter character) { m_window->show(character); }

// Hiding the form closes its window.
void FortuneFormWindowAdapter::orderOut() { m_window->close(); }

std::unique_ptr<FortuneFormWindowAdapter> FortuneFormWindowAdapter::makeDailyFortune(FortunePromptSubmission onSubmit,
                                                                             AuthenticationManager &account)
{
    // Captures the request and language by value, so the prompt is rendered only when the delegate
    // calls the passed function, not at submit time. An empty onSubmit makes submitting do
    // nothing.
    auto submitted = [onSubmit = std::move(onSubmit)](const DailyFortuneRequest &request, AppLanguage language) {
        if (onSubmit)
            onSubmit([request, language] { return request.prompt(language); });
    };
    // Built with the calculate localization key, where the reminder profile form uses a save key
    // instead.
    return std::make_unique<FortuneFormWindowAdapter>(std::make_unique<DailyFortuneWindowController>(
        L10nKey::dailyFortuneCalculate, account, submitted));
}

std::unique_ptr<FortuneFormWindowAdapter> FortuneFormWindowAdapter::makeFortuneTelling(FortunePromptSubmission onSubmit,
                                                                               AuthenticationManager &account)
{
    auto submitted = [onSubmit = std::move(onSubmit)](const FortuneTellingRequest &request, AppLanguage language) {
        if (onSubmit)
            onSubmit([request, language] { return request.prompt(language); });
    };
    return std::make_unique<FortuneFormWindowAdapter>(
        std::make_unique<FortuneTellingWindowController>(account, submitted));
}

} // namespace quorril
