#pragma once
// The tests reach the lock holder by its old name; it lives with the tools so the simulator can
// hold a store as the tests do.
#include "lock-holder/LockHolder.h"

namespace testsupport {
using LockHolder = lockholder::LockHolder;
}  // namespace testsupport
