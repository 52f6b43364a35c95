#pragma once
#include "kit/dispatch/Dispatch.h"
#include "kit/ui/View.h"
