#pragma once

#include "L10nKey.h"

#include <span>

namespace quorril {

// One fixed text in both languages, as UTF-8.
struct L10nText {
    L10nKey key;
    const char *english;
    const char *chinese;
};

// The texts by area; together they hold every key exactly once.
namespace l10ntexts {
std::span<const L10nText> app();
std::span<const L10nText> conversation();
std::span<const L10nText> guidance();
std::span<const L10nText> meditationMusic();
std::span<const L10nText> fortuneReminders();
} // namespace l10ntexts

} // namespace quorril
