#pragma once

namespace bench {

struct Bench;

// Each scenario runs its program and baseline side by side, options.runs
// times, and adds its figures to the report.
void runPetScenario(Bench &bench);
void runConversationScenario(Bench &bench);
void runChatScenario(Bench &bench);
void runMusicScenario(Bench &bench);
void runMeditationScenario(Bench &bench);
void runLockScenario(Bench &bench);
void runPanelScenario(Bench &bench);
void runRemindersScenario(Bench &bench);
void runReminderStartScenario(Bench &bench);
void runMemoryScenario(Bench &bench);
void runUpdateScenario(Bench &bench);
void runFloodScenario(Bench &bench);

} // namespace bench
