/*
 * Resolves paths under one resources folder, chosen at each call from the environment variable or
 * the build-time default. Also keeps a process-wide, mutex-guarded set of picture names reported
 * missing.
 */
#include "kit/foundation/Resources.h"

#include <cstdlib>
#include <iostream>
#include <mutex>
#include <set>

#ifndef KESTROVA_RESOURCES_DIR
// Used when the build does not define the folder.
#define KESTROVA_RESOURCES_DIR "resources"
#endif

namespace kit {

std::filesystem::path resourcesDir() {
  if (const char* dir = std::getenv("KESTROVA_RESOURCES_DIR"); dir && *dir) return dir;
  return KESTROVA_RESOURCES_DIR;
}

std::filesystem::path resourcePath(const std::string& relative) { return resourcesDir() / relative; }

std::filesystem::path imagesDir() { return resourcesDir() / "images"; }

std::filesystem::path imagePath(const std::string& relative) { return imagesDir() / relative; }

namespace {

struct MissingImages {
  std::mutex mutex;
  std::set<std::string> names;
};

MissingImages& missing() {
  static MissingImages state;
  return state;
}

}  // namespace

void reportMissingImage(const std::string& name) {
  auto& state = missing();
  std::lock_guard<std::mutex> guard(state.mutex);
  // A name already in the set returns here, so each missing picture is printed at most once until
  // clearMissingImages empties the set.
  if (!state.names.insert(name).second) return;
#ifndef NDEBUG
  std::cerr << "kit: no packaged picture \"" << name << "\"\n";
#endif
}

std::vector<std::string> missingImages() {
  auto& state = missing();
  std::lock_guard<std::mutex> guard(state.mutex);
  // Names come out sorted, as the set keeps them.
  return {state.names.begin(), state.names.end()};
}

void clearMissingImages() {
  auto& state = missing();
  std::lock_guard<std::mutex> guard(state.mutex);
  state.names.clear();
}

}  // namespace kit
