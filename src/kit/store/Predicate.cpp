#include "kit/store/Predicate.h"

#include <unicode/uchar.h>

namespace kit {

namespace {

// Decodes UTF-8 into code points; a byte that starts no valid sequence stands for itself as
// U+FFFD, so malformed text still compares deterministically.
std::u32string codePoints(std::string_view text, bool fold) {
  std::u32string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    char32_t cp = 0xFFFD;
    size_t length = 1;
    size_t need = 0;
    char32_t min = 0;
    if (byte < 0x80) {
      cp = byte;
    } else if ((byte & 0xE0) == 0xC0) {
      need = 1, cp = byte & 0x1F, min = 0x80;
    } else if ((byte & 0xF0) == 0xE0) {
      need = 2, cp = byte & 0x0F, min = 0x800;
    } else if ((byte & 0xF8) == 0xF0) {
      need = 3, cp = byte & 0x07, min = 0x10000;
    }
    if (need > 0) {
      bool valid = i + need < text.size();
      for (size_t k = 1; valid && k <= need; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) valid = false;
        cp = (cp << 6) | (next & 0x3F);
      }
      if (valid && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
        length = need + 1;
      } else {
        cp = 0xFFFD;
      }
    } else if (byte >= 0x80) {
      cp = 0xFFFD;
    }
    out.push_back(fold ? static_cast<char32_t>(u_foldCase(static_cast<UChar32>(cp), U_FOLD_CASE_DEFAULT))
                       : cp);
    i += length;
  }
  return out;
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
  const std::u32string t = codePoints(text, caseInsensitive);
  const std::u32string p = codePoints(pattern, caseInsensitive);
  // Greedy match that backtracks only to the last star: linear in practice, O(n*m) at worst.
  size_t ti = 0, pi = 0;
  std::optional<size_t> star;
  size_t starText = 0;
  while (ti < t.size()) {
    if (pi < p.size() && p[pi] == U'*') {
      star = pi++;
      starText = ti;
    } else if (pi < p.size() && (p[pi] == U'?' || p[pi] == t[ti])) {
      ++pi, ++ti;
    } else if (star) {
      pi = *star + 1;
      ti = ++starText;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'*') ++pi;
  return pi == p.size();
}

}  // namespace kit
