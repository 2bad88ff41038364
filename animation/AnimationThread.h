// The worker of one animation run: start delay, the runs, the end message.
#pragma once
#include "animation/AnimationRunner.h"

// The body of every animation worker, given its record; the record is not touched after the end message
// has been posted.
void AnimationThreadProc(CAnimationThread& record);
