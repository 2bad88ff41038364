// The worker of one animation run: start delay, the runs, the end message.
#pragma once
#include "animation/AnimationRunner.h"

#include <functional>

// The body of every animation worker, given its record; the record is not touched after the end message
// has been posted.
void AnimationThreadProc(CAnimationThread& record);

class CGraphicSpline;
class CViewObject;

// When the screen opens, on the window's thread, before its workers start: a path's step counts (the timing
// rule's input) and its carried pictures put at their home place, unturned and visible.
void CountPathSteps(CGraphicSpline& path);
void PlaceCarriedObjects(CGraphicSpline& path, CViewObject& screen, HWND wnd, CriticalSection& lock);

// What the screen window does for its animations when it opens, in list order: a path's step counts and
// carried pictures placed, an animated icon made visible at its first step with its frames read; `start` is
// given each auto-start path and icon as it comes. The window and the previews share it, so that a preview
// shows what the window shows.
void PrepareOpeningAnimations(CViewObject& screen, HWND wnd, CriticalSection& lock,
                              const std::function<void(CGraphicObject*)>& start);

// A preview of the screen `ms` milliseconds after it opened: the opening's preparation, then every auto-start
// run advanced on a virtual clock (each run on its own clock, one after the other), without sound. `wnd`
// receives the invalidations only. With `ms` below 0, the preparation only: the screen as it opens.
void AdvanceOpeningAnimations(CViewObject& screen, HWND wnd, int64_t ms);
