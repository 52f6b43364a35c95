#pragma once
// View helpers of the screens: a picture of part of the screen as an image view's image, the
// screen a view belongs to, and an action sheet over the app's own window.

#include "kit/foundation/Geometry.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

namespace kestrova {

// The key window as shown now, cut to `rect` (window points), becomes the view's image: an image
// of the rectangle's size at scale 1 whose origin is the rectangle's origin; what lies outside the
// window stays transparent. False, and the image unchanged, without a key window or for an empty
// rectangle.
bool setSnapshotAsImage(kit::ImageView& imageView, const kit::Rect& rect);

// The screen holding the view: going up from its superview, the first view that is a screen's
// root view gives that screen. None when the top is reached (the view's own screen, if it is a root
// view itself, does not count).
kit::ViewController* viewController(const kit::View& view);

// Shows the sheet in the application delegate's window; false, and nothing shown, when the delegate
// has no window.
bool showInMyAppDelegateWindow(kit::ActionSheet& sheet);

}  // namespace kestrova
