#pragma once
// Delayed calls that belong to an owner (a screen, a view): an owner cancels all of its own at once,
// as a screen does when it goes away, and none runs once its owner is gone.

#include <cstddef>
#include <memory>

#include "kit/dispatch/Dispatch.h"

namespace kit {

// Runs `task` on the main run loop after `seconds` of the clock, if `owner` still lives then.
void performAfter(const std::shared_ptr<const void>& owner, double seconds, Task task);
// Cancels every delayed call of `owner` still waiting (callable from the owner's destructor).
void cancelPerforms(const void* owner);
size_t pendingPerforms(const void* owner);

}  // namespace kit
