#pragma once

#include "characters/PetCharacter.h"

#include <QString>
#include <functional>

namespace quorril {

// The daily-fortune and the fortune-telling forms.
class FortuneFormWindowControlling {
public:
    virtual ~FortuneFormWindowControlling() = default;
    virtual void show(PetCharacter character) = 0;
    virtual void orderOut() = 0;
};

// What a submitted fortune form hands the delegate: the prompt, rendered when it is sent.
using FortunePromptSubmission = std::function<void(std::function<QString()> renderPrompt)>;

} // namespace quorril
