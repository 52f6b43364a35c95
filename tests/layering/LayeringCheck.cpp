#include "LayeringCheck.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

namespace layering {

namespace {

// Lowest first. Folders of one rank are siblings: neither uses the other.
const std::map<std::string, int> kLayers = {
    {"kit", 0},       {"passport", 1},  {"platform", 2},  {"social", 3},    {"feedback", 4},
    {"api", 5},       {"ui", 6},        {"base", 7},      {"session", 8},   {"cards", 9},
    {"addresses", 9}, {"account", 10},  {"products", 10}, {"trading", 11},  {"crowdfund", 12},
    {"insurance", 12}, {"app", 13},     {"sim", 14},
};

// Inside kit, as its libraries link: dispatch, then foundation, then the parts built on it alone,
// then the view tree, then the device stand-ins that show views and the renderer that draws them.
const std::map<std::string, int> kKitParts = {
    {"dispatch", 0}, {"foundation", 1}, {"security", 2}, {"net", 2},    {"store", 2},
    {"graphics", 2}, {"ui", 3},         {"device", 4},   {"render", 4},
};

std::vector<std::string> split(const std::string& path) {
  std::vector<std::string> parts;
  std::stringstream in(path);
  std::string part;
  while (std::getline(in, part, '/')) parts.push_back(part);
  return parts;
}

// Why `file` may not include `include`; none when it may.
std::optional<std::string> refusal(const std::string& file, const std::string& include) {
  const auto from = split(file);
  const auto to = split(include);
  if (to.size() < 2) return std::nullopt;  // a file of the same folder
  const auto target = kLayers.find(to[0]);
  if (target == kLayers.end()) return std::nullopt;  // not one of ours (a tool, a library)
  const auto source = kLayers.find(from[0]);
  if (source == kLayers.end()) return "the folder " + from[0] + " is in no layer";

  if (from[0] == "kit" && to[0] == "kit") {
    if (from.size() < 3 || to.size() < 3) return "kit files sit in a part folder";
    const auto a = kKitParts.find(from[1]);
    const auto b = kKitParts.find(to[1]);
    if (a == kKitParts.end()) return "kit/" + from[1] + " is in no kit layer";
    if (b == kKitParts.end()) return "kit/" + to[1] + " is in no kit layer";
    if (from[1] == to[1] || b->second < a->second) return std::nullopt;
    return "kit/" + from[1] + " may not use kit/" + to[1] + " (not below it)";
  }
  if (from[0] == to[0]) return std::nullopt;
  if (target->second < source->second) return std::nullopt;
  if (target->second == source->second) return from[0] + " may not use " + to[0] + " (a sibling, not below it)";
  return from[0] + " may not use " + to[0] + " (not below it)";
}

bool isSource(const std::filesystem::path& path) {
  const auto ext = path.extension().string();
  return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc";
}

}  // namespace

std::vector<Violation> checkTree(const std::filesystem::path& root) {
  static const std::regex includeLine(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && isSource(entry.path())) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<Violation> out;
  for (const auto& path : files) {
    const std::string file = std::filesystem::relative(path, root).generic_string();
    std::ifstream in(path);
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
      ++number;
      std::smatch match;
      if (!std::regex_search(text, match, includeLine)) continue;
      if (auto reason = refusal(file, match[1].str())) out.push_back({file, number, match[1].str(), *reason});
    }
  }
  return out;
}

std::string describe(const std::vector<Violation>& violations) {
  std::string out;
  for (const auto& v : violations)
    out += v.file + ":" + std::to_string(v.line) + ": \"" + v.include + "\": " + v.reason + "\n";
  return out;
}

}  // namespace layering
