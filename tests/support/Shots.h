#pragma once
// Pictures of screens kept for a look. A test writes only into its own temporary folders, so the
// pictures are kept only where KESTROVA_TEST_SHOTS names a folder for them.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/render/Renderer.h"

namespace testsupport {

// Draws `view`; with KESTROVA_TEST_SHOTS set, the drawing goes into that folder as NAME.png. False
// when nothing could be drawn or the file could not be written.
inline bool keepShot(kit::View& view, const std::string& name, double scale = 2.0) {
  const char* folder = std::getenv("KESTROVA_TEST_SHOTS");
  if (!folder || !*folder) return !kit::renderViewPng(view, scale).empty();
  return kit::writeViewPng(view, std::filesystem::path(folder) / (name + ".png"), scale);
}

}  // namespace testsupport
