// The worker of one animation run: start delay, the runs, the end message.
#pragma once
#include "animation/AnimationEngine.h"
#include "animation/AnimationRunner.h"

#include <functional>

// The body of every animation worker, given its record; the record is not touched after the end message
// has been posted. Returns how the worker's life ended; a run cut short (memory) marks the record so that
// its end message runs no action.
AnimationEnd AnimationThreadProc(CAnimationThread& record);

class CGraphicSpline;
class CViewObject;

// When the screen opens (PrepareOpening), on the window's thread, before its workers start: a path's step
// counts (the timing rule's input; under the screen's object lock) and its carried pictures put at their home
// place, unturned and visible (takes the lock itself).
void CountPathSteps(CGraphicSpline& path);
void PlaceCarriedObjects(CGraphicSpline& path, CViewObject& screen, HWND wnd);

// A preview of the screen `ms` milliseconds after it opened: the opening's preparation (PrepareOpening), then
// every auto-start run advanced on a virtual clock (each run on its own clock, one after the other), without
// sound. `wnd` receives the invalidations only. With `ms` below 0, the preparation only: the screen as it opens.
void AdvanceOpeningAnimations(CViewObject& screen, HWND wnd, int64_t ms);
