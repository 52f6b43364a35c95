#include "kit/foundation/Localized.h"

#include <mutex>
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

// Read once per resources folder; a missing or damaged file gives an empty table.
void load(Table& table, const std::filesystem::path& file) {
  table.source = file;
  table.loaded = true;
  table.texts.clear();
  const auto text = readFile(file);
  if (!text) return;
  const Value parsed = Value::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return;
  for (const auto& [key, value] : parsed.items()) {
    if (value.is_string()) table.texts.emplace(key, value.get<std::string>());
  }
}

}  // namespace

std::string localizedString(const std::string& key) {
  static Table table;
  const auto file = resourcePath("strings/Localizable.json");
  std::lock_guard<std::mutex> guard(tableMutex);
  if (!table.loaded || table.source != file) load(table, file);
  const auto it = table.texts.find(key);
  return it == table.texts.end() ? key : it->second;
}

}  // namespace kit
