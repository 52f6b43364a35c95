#pragma once
// Renders the headless view tree into a picture, as a person would see the screen: backgrounds,
// corner radii, borders, alpha, hidden views, clipping, images, the texts of labels, buttons and
// fields, switches and progress bars, and each view's own draw hook.

#include <filesystem>

#include "kit/foundation/Bytes.h"
#include "kit/foundation/Error.h"
#include "kit/graphics/Image.h"

namespace kit {

class GraphicsContext;
class View;

// The view and its visible subtree, as shown now (running animations at their current point), into
// an image of the view's bounds size at `scale`. The window renders on white, as the screen's glass.
Image renderView(View& view, double scale = 2.0);
// Draws the view's subtree into a context whose user space is the view's superview's coordinates.
void drawViewTree(View& view, GraphicsContext& context);

// One bitmap kept for a view (a window) and redrawn in place frame after frame, as renderView draws
// it: a frame allocates nothing and copies nothing. The bitmap is made anew only when the view's
// size or the scale changes.
class ViewRenderer {
 public:
  // Lays the view out and draws it into the kept bitmap, which it hands out in place; the reference
  // stays valid until the next render or the renderer's end.
  const Image& render(View& view, double scale = 2.0);
  const Image& bitmap() const { return bitmap_; }

 private:
  Image bitmap_;
};

// The rendering as PNG bytes, or written to a file (atomically). False with `error` on failure.
Bytes renderViewPng(View& view, double scale = 2.0);
bool writeViewPng(View& view, const std::filesystem::path& file, double scale = 2.0, Error* error = nullptr);

// Makes the view tree's text measuring (kit::measureText) use the fixed metrics table that text is
// drawn with; the app and the simulator call it once at start.
void installTextMetrics();

}  // namespace kit
