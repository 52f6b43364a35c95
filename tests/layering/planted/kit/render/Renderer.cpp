#include "kit/render/Renderer.h"
#include "kit/graphics/GraphicsContext.h"
#include "kit/ui/View.h"
