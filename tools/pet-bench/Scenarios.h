#pragma once

namespace bench {

struct Bench;

// Each scenario runs its program and baseline side by side, options.runs
// times, and adds its figures to the report.
void runPetScenario(Bench &bench);
void runConversationScenario(Bench &bench);
void runPanelScenario(Bench &bench);
void runRemindersScenario(Bench &bench);

} // namespace bench
