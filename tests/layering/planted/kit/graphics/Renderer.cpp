#include "kit/graphics/Renderer.h"
#include "kit/ui/View.h"
