#pragma once
// Regular expressions in ICU syntax over UTF-8 text: Unicode classes and ranges such as [一-龥]
// work, \d matches any decimal digit. An invalid pattern never throws: it matches nothing.
// Compiled patterns are cached and shared between threads.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kit {

enum class RegexOptions : unsigned {
  none = 0,
  caseInsensitive = 1u << 0,
};
constexpr RegexOptions operator|(RegexOptions a, RegexOptions b) {
  return static_cast<RegexOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

struct RegexMatch {
  // Byte offset and length of the whole match within the searched text.
  std::size_t location = 0;
  std::size_t length = 0;
  // Capture groups 1..n; none for a group that took no part in the match.
  std::vector<std::optional<std::string>> groups;
  std::string text;
};

bool regexIsValid(const std::string& pattern);
// True when the whole text matches (the platform's "SELF MATCHES" predicate).
bool regexMatchesWhole(const std::string& pattern, const std::string& text,
                       RegexOptions options = RegexOptions::none);
// Every non-overlapping match, left to right; empty for an invalid pattern.
std::vector<RegexMatch> regexSearch(const std::string& pattern, const std::string& text,
                                    RegexOptions options = RegexOptions::none);
std::optional<RegexMatch> regexFirstMatch(const std::string& pattern, const std::string& text,
                                          RegexOptions options = RegexOptions::none);
// Every match replaced by `replacement`, where $1... name capture groups; none for an invalid
// pattern or replacement.
std::optional<std::string> regexReplace(const std::string& pattern, const std::string& text,
                                        const std::string& replacement,
                                        RegexOptions options = RegexOptions::none);

}  // namespace kit
