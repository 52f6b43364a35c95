#pragma once
// The dispatch layer at once: the clock, queues, the main run loop, timers and delayed calls.
// Include the one header of the concept in use where that is enough.

#include "kit/dispatch/Clock.h"
#include "kit/dispatch/DelayedCall.h"
#include "kit/dispatch/Queue.h"
#include "kit/dispatch/RunLoop.h"
#include "kit/dispatch/Timer.h"
