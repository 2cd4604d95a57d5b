/*
 * Holds the optional toast shown under the character. show marks an interaction, hides the
 * interaction card, sets the toast and restarts a 3.6 s expiry on the environment's clock. clear
 * cancels the expiry and hides the toast at once. The destructor cancels the task, so the expiry
 * callback cannot run on a destroyed object.
 */
#include "PetToastState.h"

#include "PetViewModel.h"

namespace quorril {

using namespace std::chrono_literals;

PetToastState::PetToastState(PetViewModel &pet)
    : m_pet(pet)
{
}

PetToastState::~PetToastState()
{
    m_expiryTask.cancel();
}

void PetToastState::setToast(std::optional<PetToast> toast)
{
    // An equal toast returns early and emits nothing.
    if (m_toast == toast)
        return;
    m_toast = std::move(toast);
    Q_EMIT toastChanged();
}

void PetToastState::show(const PetToast &toast)
{
    m_pet.idleLife()->markInteraction();
    m_expiryTask.cancel();
    m_pet.actions()->setInteractionCardVisible(false);
    setToast(toast);
    // Each show restarts the timer, so a new toast gets its full 3.6 s.
    m_expiryTask.start(m_pet.environment().clock, this, 3600ms, [this] { setToast(std::nullopt); });
}

void PetToastState::clear()
{
    m_expiryTask.cancel();
    setToast(std::nullopt);
}

} // namespace quorril
