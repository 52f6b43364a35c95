#pragma once
// Fonts belong to the drawing layer; views use the same ones.

#include "kit/graphics/Font.h"
