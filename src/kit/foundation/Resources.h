#pragma once
// The app package's resource files (string tables, images, the bundle's info, data files).

#include <filesystem>
#include <string>
#include <vector>

namespace kit {

// The resources folder: the environment variable KESTROVA_RESOURCES_DIR when set and non-empty,
// else the folder the build was configured with.
std::filesystem::path resourcesDir();
// A file or folder under it, by its relative path ("strings/Localizable.json").
std::filesystem::path resourcePath(const std::string& relative);

// The package's pictures, all in one folder under the resources: every picture lookup (named
// images, the launch animation's frames, the social SDK's bundle) reads from here.
std::filesystem::path imagesDir();
// A picture file by its path under that folder ("OrbitraSource.bundle/common/x.png").
std::filesystem::path imagePath(const std::string& relative);

// A picture the app asked for that the package lacks: written to the error stream in debug builds
// and remembered (once per name), so a scripted run can fail on it.
void reportMissingImage(const std::string& name);
std::vector<std::string> missingImages();
void clearMissingImages();

}  // namespace kit
