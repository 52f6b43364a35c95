#include "kit/foundation/Geometry.h"
#include "kit/ui/View.h"
