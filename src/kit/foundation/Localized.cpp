#include "kit/foundation/Localized.h"

#include <algorithm>
#include <mutex>
#include <vector>
#include <unordered_map>

#include "kit/foundation/FileIO.h"
#include "kit/foundation/Resources.h"
#include "kit/foundation/Value.h"

namespace kit {

namespace {

struct Table {
  std::filesystem::path source;
  bool loaded = false;
  std::unordered_map<std::string, std::string> texts;
};

std::mutex tableMutex;

// Read once per resources folder. The table is every strings/*.json file, in name order, so each
// area of the app keeps its texts in a file of its own; a key met twice keeps its first text. A
// missing or damaged file adds nothing.
void load(Table& table, const std::filesystem::path& folder) {
  table.source = folder;
  table.loaded = true;
  table.texts.clear();
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.is_regular_file(error) && entry.path().extension() == ".json") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    const auto text = readFile(file);
    if (!text) continue;
    const Value parsed = Value::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object()) continue;
    for (const auto& [key, value] : parsed.items()) {
      if (value.is_string()) table.texts.emplace(key, value.get<std::string>());
    }
  }
}

}  // namespace

std::string localizedString(const std::string& key) {
  // Never destroyed: work on other threads may still ask for a text while the process ends.
  static auto& table = *new Table;
  const auto folder = resourcePath("strings");
  std::lock_guard<std::mutex> guard(tableMutex);
  if (!table.loaded || table.source != folder) load(table, folder);
  const auto it = table.texts.find(key);
  return it == table.texts.end() ? key : it->second;
}

}  // namespace kit
