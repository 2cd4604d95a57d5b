#pragma once

namespace quorril {

// How the program's windows draw, set before the application object exists:
// X11 (the pet needs the global pointer, input shapes and sticky windows;
// Wayland sessions run it through XWayland), Qt Quick's software renderer
// (a transparent pet stays small and idle), and X11 settings under which an
// idle frame costs one wake-up. Whatever the environment already sets wins.
// Animations advance at most 24 times a second (PacedAnimationDriver), from
// when the application object is made.
// The measuring tools call it too, so that they measure what users run.
void useProgramDrawing();

} // namespace quorril
