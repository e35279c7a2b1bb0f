#pragma once
// The flags that live for one run of a level and are shared across behaviours: the tutorial's once-per-run
// cues, its completion and the camera hand-off. Reset when a level starts, before any behaviour of it is
// created, by the program and by the test fixtures alike.
namespace tz {

void resetOncePerRunFlags();

} // namespace tz
