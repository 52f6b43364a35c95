#pragma once
// Reading an address into its parts.

#include <optional>
#include <string>
#include <string_view>

namespace kit {

struct ParsedURL {
  std::string scheme;  // lower-case
  std::string host;    // lower-case; an IPv6 address keeps its brackets
  int port = 0;        // as written, else the scheme's default
  std::string path;    // as written (not decoded); "/" when the address has none
  std::string query;   // as written (not decoded), without the '?'
};

// True when every byte may stand in an address as written: printable ASCII, no space.
bool isURLText(std::string_view url);

// The parts of an absolute address; none when the text is not one (isURLText included).
std::optional<ParsedURL> parseURL(std::string_view url);

}  // namespace kit
