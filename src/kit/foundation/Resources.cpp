#include "kit/foundation/Resources.h"

#include <cstdlib>

#ifndef KESTROVA_RESOURCES_DIR
#define KESTROVA_RESOURCES_DIR "resources"
#endif

namespace kit {

std::filesystem::path resourcesDir() {
  if (const char* dir = std::getenv("KESTROVA_RESOURCES_DIR"); dir && *dir) return dir;
  return KESTROVA_RESOURCES_DIR;
}

std::filesystem::path resourcePath(const std::string& relative) { return resourcesDir() / relative; }

}  // namespace kit
