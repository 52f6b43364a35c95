/*
 * Three helpers built on the key window, the superview chain and the application delegate's
 * window. Each returns false or nullptr instead of acting when its window or screen is missing.
 */
#include "ui/ViewUtilities.h"

#include "kit/graphics/GraphicsContext.h"
#include "kit/render/Renderer.h"
#include "kit/ui/Application.h"
#include "kit/ui/Window.h"

namespace kestrova {

bool setSnapshotAsImage(kit::ImageView& imageView, const kit::Rect& rect) {
  auto window = kit::Window::keyWindow();
  // Written as !(x > 0), so a NaN width or height is rejected too.
  if (!window || !(rect.width() > 0) || !(rect.height() > 0)) return false;
  const kit::Image screen = kit::renderView(*window, 1.0);
  kit::GraphicsContext context(rect.size, 1.0);
  // Drawing the whole window at minus the rectangle's origin puts that corner at the context's
  // origin: for a rectangle at (10, 20), the window is drawn at (-10, -20).
  context.drawImage(screen, kit::Rect(-rect.minX(), -rect.minY(), screen.size().width, screen.size().height));
  imageView.setImage(std::make_shared<const kit::Image>(context.image()));
  return true;
}

kit::ViewController* viewController(const kit::View& view) {
  // The search starts at the superview, so the view's own controller is never returned.
  for (const kit::View* up = view.superview(); up; up = up->superview()) {
    if (auto* controller = up->viewController()) return controller;
  }
  return nullptr;
}

bool showInMyAppDelegateWindow(kit::ActionSheet& sheet) {
  const auto& delegate = kit::Application::shared().delegate();
  // Without an application delegate, the window is treated as missing.
  auto window = delegate ? delegate->window() : nullptr;
  if (!window) return false;
  sheet.showInView(*window);
  return true;
}

}  // namespace kestrova
