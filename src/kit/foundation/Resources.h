#pragma once
// The app package's resource files (string tables, images, the bundle's info, data files).

#include <filesystem>
#include <string>

namespace kit {

// The resources folder: the environment variable KESTROVA_RESOURCES_DIR when set and non-empty,
// else the folder the build was configured with.
std::filesystem::path resourcesDir();
// A file or folder under it, by its relative path ("strings/Localizable.json").
std::filesystem::path resourcePath(const std::string& relative);

}  // namespace kit
