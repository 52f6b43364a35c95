#include "kit/store/Predicate.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kit {

namespace {

// Text ready for matching: code points, each original character's run marked by `starts` (true
// where a character of the original text begins). Without folding every run is one code point;
// with full case folding a character may become several ("ß" → "ss", "İ" → "i̇").
struct Folded {
  std::u32string points;
  std::vector<bool> starts;
};

// Decodes UTF-8 (a byte that starts no valid sequence stands for itself as U+FFFD, so malformed
// text still compares deterministically) and, when asked, applies full Unicode case folding.
Folded prepare(std::string_view text, bool fold) {
  Folded out;
  out.points.reserve(text.size());
  out.starts.reserve(text.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  size_t offset = 0;
  while (offset < text.size()) {
    // U8_NEXT counts in int32_t: decode from a window that fits.
    const auto window = static_cast<int32_t>(std::min<size_t>(text.size() - offset, 1 << 20));
    int32_t i = 0;
    UChar32 c;
    U8_NEXT(bytes + offset, i, window, c);
    offset += static_cast<size_t>(i);
    if (c < 0) c = 0xFFFD;
    if (!fold) {
      out.points.push_back(static_cast<char32_t>(c));
      out.starts.push_back(true);
      continue;
    }
    UChar source[2];
    int32_t sourceLength = 0;
    U16_APPEND_UNSAFE(source, sourceLength, c);
    UChar folded[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t foldedLength =
        u_strFoldCase(folded, 8, source, sourceLength, U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) {
      out.points.push_back(static_cast<char32_t>(c));
      out.starts.push_back(true);
      continue;
    }
    bool first = true;
    for (int32_t k = 0; k < foldedLength;) {
      UChar32 point;
      U16_NEXT(folded, k, foldedLength, point);
      out.points.push_back(static_cast<char32_t>(point));
      out.starts.push_back(first);
      first = false;
    }
  }
  return out;
}

// The pattern's items: a literal code point, or a wildcard.
enum : char32_t { kAnyRun = 0xFFFFFFFF, kAnyOne = 0xFFFFFFFE };

std::u32string patternItems(std::string_view pattern, bool fold) {
  std::u32string items;
  const Folded prepared = prepare(pattern, fold);
  for (size_t i = 0; i < prepared.points.size(); ++i) {
    const char32_t p = prepared.points[i];
    // Wildcards fold to themselves and are always a whole character.
    if (prepared.starts[i] && p == U'*') {
      if (items.empty() || items.back() != kAnyRun) items.push_back(kAnyRun);  // "**" is "*"
    } else if (prepared.starts[i] && p == U'?') {
      items.push_back(kAnyOne);
    } else {
      items.push_back(p);
    }
  }
  return items;
}

}  // namespace

Predicate Predicate::equals(std::string attribute, Value value) {
  Predicate p;
  p.terms_.push_back(Term{std::move(attribute), Term::kEquals, std::move(value), false});
  return p;
}

Predicate Predicate::like(std::string attribute, std::string pattern, bool caseInsensitive) {
  Predicate p;
  p.terms_.push_back(Term{std::move(attribute), Term::kLike, Value(std::move(pattern)), caseInsensitive});
  return p;
}

Predicate Predicate::operator&&(const Predicate& other) const {
  Predicate p = *this;
  p.terms_.insert(p.terms_.end(), other.terms_.begin(), other.terms_.end());
  return p;
}

bool likeMatches(std::string_view text, std::string_view pattern, bool caseInsensitive) {
  const Folded t = prepare(text, caseInsensitive);
  const std::u32string p = patternItems(pattern, caseInsensitive);
  const size_t n = t.points.size();
  // reach[j]: the first i pattern items can match the first j folded code points. `?` takes one
  // character of the text (all the code points it folded to); literals compare code point by code
  // point, so "STRASSE" matches "straße" under folding. O(pattern × text), one row of memory.
  std::vector<char> reach(n + 1, 0), next(n + 1, 0);
  reach[0] = 1;
  for (const char32_t item : p) {
    std::fill(next.begin(), next.end(), 0);
    if (item == kAnyRun) {
      char any = 0;
      for (size_t j = 0; j <= n; ++j) {
        any = any || reach[j];
        next[j] = any;
      }
    } else if (item == kAnyOne) {
      for (size_t j = 0; j < n; ++j) {
        if (!reach[j] || !t.starts[j]) continue;
        size_t end = j + 1;
        while (end < n && !t.starts[end]) ++end;
        next[end] = 1;
      }
    } else {
      for (size_t j = 0; j < n; ++j) {
        if (reach[j] && t.points[j] == item) next[j + 1] = 1;
      }
    }
    reach.swap(next);
    if (std::find(reach.begin(), reach.end(), 1) == reach.end()) return false;
  }
  return reach[n] != 0;
}

}  // namespace kit
