#pragma once

#include "FortuneFormWindowControlling.h"

#include <memory>

namespace quorril {

class AuthenticationManager;
class FortuneFormWindow;

// A fortune window as the delegate sees it.
class FortuneFormWindowAdapter final : public FortuneFormWindowControlling {
public:
    explicit FortuneFormWindowAdapter(std::unique_ptr<FortuneFormWindow> window);
    ~FortuneFormWindowAdapter() override;

    void show(PetCharacter character) override;
    void orderOut() override;

    FortuneFormWindow &window() { return *m_window; }

    // The pet's daily-fortune window and the fortune-telling window, each
    // handing its prompt to `onSubmit`, which renders it when it is sent.
    static std::unique_ptr<FortuneFormWindowAdapter> makeDailyFortune(FortunePromptSubmission onSubmit,
                                                                      AuthenticationManager &account);
    static std::unique_ptr<FortuneFormWindowAdapter> makeFortuneTelling(FortunePromptSubmission onSubmit,
                                                                        AuthenticationManager &account);

private:
    std::unique_ptr<FortuneFormWindow> m_window;
};

} // namespace quorril
