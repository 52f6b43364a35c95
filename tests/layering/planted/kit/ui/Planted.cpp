#include "kit/ui/View.h"
#include "kit/render/Renderer.h"
