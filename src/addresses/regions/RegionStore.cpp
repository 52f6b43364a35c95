/*
 * Opens store contexts for the region tables and turns the packaged text files into lines, fields
 * and numbers; both loaders rely on these helpers.
 */
#include "addresses/regions/RegionStore.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "session/CoreDataHelper.h"

namespace kestrova::regions {

std::optional<kit::StoreContext> freshContext() { return CoreDataHelper::sharedCoreDataHelper().context(); }

std::optional<std::vector<std::string>> readLines(const std::filesystem::path& path) {
  // Binary mode leaves each CR in place, so the loop below removes it the same way on every
  // platform.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  // A file ending in LF yields a last empty line, which both loaders skip because it has no code
  // and too few fields.
  std::vector<std::string> lines = splitFields(text.str(), '\n');
  for (auto& line : lines) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  return lines;
}

std::vector<std::string> splitFields(const std::string& line, char separator) {
  // Adjacent separators give empty fields: "a,,b" gives "a", "" and "b". An empty line gives one
  // empty field, so fields[0] always exists.
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t end = line.find(separator, start);
    fields.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return fields;
}

int64_t leadingInteger(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    // (INT32_MAX - 9) / 10 is 214748363. "2147483647" stops after nine digits at 214748364, so the
    // result always fits 32 bits, negated or not.
    if (value > (INT32_MAX - 9) / 10) break;  // the store keeps 32-bit numbers; a longer run stops here
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

}  // namespace kestrova::regions
