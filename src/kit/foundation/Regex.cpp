/*
 * Compiles ICU patterns through a bounded, mutex-guarded cache and runs them over UTF-8 text.
 * Searching and whole matching wrap the caller's string in a UText, so the matcher reads the bytes
 * in place and reports byte offsets, which Utf8Matcher turns into RegexMatch values. Replacement
 * instead converts to and from a UnicodeString. Every entry point first fetches the compiled
 * pattern and returns an empty result when it is null.
 */
#include "kit/foundation/Regex.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace kit {

namespace {

constexpr std::size_t kCacheLimit = 512;

std::mutex cacheMutex;

// Compiled once per (pattern, options); an invalid pattern is remembered as null.
std::shared_ptr<const icu::RegexPattern> compiled(const std::string& pattern, RegexOptions options) {
  // Keyed by the pattern text together with the raw option bits.
  static std::map<std::pair<std::string, unsigned>, std::shared_ptr<const icu::RegexPattern>> cache;
  const auto key = std::make_pair(pattern, static_cast<unsigned>(options));
  // The lock is held through compiling too, so two threads never compile the same key at once.
  std::lock_guard<std::mutex> guard(cacheMutex);
  if (const auto it = cache.find(key); it != cache.end()) return it->second;

  uint32_t flags = 0;
  if (static_cast<unsigned>(options) & static_cast<unsigned>(RegexOptions::caseInsensitive)) {
    flags |= UREGEX_CASE_INSENSITIVE;
  }
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError;
  std::shared_ptr<const icu::RegexPattern> result(
      icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), flags, parseError, status));
  // A failed compile is cached as null, so an invalid pattern is not compiled again and reads as
  // no match.
  if (U_FAILURE(status)) result.reset();
  // At the limit the whole cache is emptied rather than trimmed; patterns already handed out stay
  // alive through their shared pointers.
  if (cache.size() >= kCacheLimit) cache.clear();
  cache.emplace(key, result);
  return result;
}

// A matcher reading the UTF-8 text in place, so that match positions are byte offsets.
class Utf8Matcher {
 public:
  // `text` is kept by reference and read in place, so it must outlive this matcher. If opening the
  // UText or creating the matcher fails, ok() stays false.
  Utf8Matcher(const icu::RegexPattern& pattern, const std::string& text) : text_(text) {
    UErrorCode status = U_ZERO_ERROR;
    utext_ = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) return;
    matcher_.reset(pattern.matcher(status));
    if (U_FAILURE(status)) {
      matcher_.reset();
      return;
    }
    matcher_->reset(utext_);
  }
  ~Utf8Matcher() {
    // The matcher reads from the UText, so it is destroyed before the UText is closed.
    matcher_.reset();
    if (utext_) utext_close(utext_);
  }
  Utf8Matcher(const Utf8Matcher&) = delete;
  Utf8Matcher& operator=(const Utf8Matcher&) = delete;

  bool ok() const { return matcher_ != nullptr; }
  icu::RegexMatcher& matcher() { return *matcher_; }

  // Call only after a successful find. Offsets are bytes of the UTF-8 text, so substr slices the
  // caller's string directly.
  RegexMatch current() {
    UErrorCode status = U_ZERO_ERROR;
    RegexMatch match;
    const int64_t start = matcher_->start64(status);
    const int64_t end = matcher_->end64(status);
    match.location = static_cast<std::size_t>(start);
    match.length = static_cast<std::size_t>(end - start);
    match.text = text_.substr(match.location, match.length);
    for (int32_t g = 1; g <= matcher_->groupCount(); ++g) {
      status = U_ZERO_ERROR;
      const int64_t gs = matcher_->start64(g, status);
      const int64_t ge = matcher_->end64(g, status);
      // A group that took no part reports a start of -1 and becomes an empty entry, which keeps
      // each group at its own index.
      if (U_FAILURE(status) || gs < 0) {
        match.groups.emplace_back(std::nullopt);
      } else {
        match.groups.emplace_back(
            text_.substr(static_cast<std::size_t>(gs), static_cast<std::size_t>(ge - gs)));
      }
    }
    return match;
  }

 private:
  const std::string& text_;
  UText* utext_ = nullptr;
  std::unique_ptr<icu::RegexMatcher> matcher_;
};

}  // namespace

bool regexIsValid(const std::string& pattern) { return compiled(pattern, RegexOptions::none) != nullptr; }

bool regexMatchesWhole(const std::string& pattern, const std::string& text, RegexOptions options) {
  const auto compiledPattern = compiled(pattern, options);
  if (!compiledPattern) return false;
  Utf8Matcher m(*compiledPattern, text);
  if (!m.ok()) return false;
  UErrorCode status = U_ZERO_ERROR;
  // matches() requires the pattern to cover the whole text, unlike find().
  const bool matched = m.matcher().matches(status);
  return U_SUCCESS(status) && matched;
}

std::vector<RegexMatch> regexSearch(const std::string& pattern, const std::string& text,
                                    RegexOptions options) {
  std::vector<RegexMatch> matches;
  const auto compiledPattern = compiled(pattern, options);
  if (!compiledPattern) return matches;
  Utf8Matcher m(*compiledPattern, text);
  if (!m.ok()) return matches;
  while (m.matcher().find()) matches.push_back(m.current());
  return matches;
}

std::optional<RegexMatch> regexFirstMatch(const std::string& pattern, const std::string& text,
                                          RegexOptions options) {
  const auto compiledPattern = compiled(pattern, options);
  if (!compiledPattern) return std::nullopt;
  Utf8Matcher m(*compiledPattern, text);
  if (!m.ok() || !m.matcher().find()) return std::nullopt;
  return m.current();
}

std::optional<std::string> regexReplace(const std::string& pattern, const std::string& text,
                                        const std::string& replacement, RegexOptions options) {
  const auto compiledPattern = compiled(pattern, options);
  if (!compiledPattern) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // The matcher keeps a reference to its input, which must outlive it.
  const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
  // ICU's replaceAll expands $n in the replacement; a malformed replacement sets a failure status
  // and gives nothing.
  std::unique_ptr<icu::RegexMatcher> matcher(compiledPattern->matcher(input, status));
  if (U_FAILURE(status)) return std::nullopt;
  const icu::UnicodeString replaced = matcher->replaceAll(icu::UnicodeString::fromUTF8(replacement), status);
  if (U_FAILURE(status)) return std::nullopt;
  std::string out;
  replaced.toUTF8String(out);
  return out;
}

}  // namespace kit
