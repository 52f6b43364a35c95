/*
 * Each check is a regex that must match the whole text, through one helper that turns an absent
 * text into false before matching. The card-end check counts length instead of matching a pattern.
 * The month check joins a numeric range with the two-digit pattern of the year check.
 */
#include "ui/VRWalletCheckTools.h"

#include <string>

#include "kit/foundation/Regex.h"
#include "kit/foundation/Text.h"

namespace kestrova {

namespace {

// An empty optional fails before any matching. The view is copied into a std::string for the regex
// call.
bool matches(VRWalletCheckTools::Text text, const char* pattern) {
  return text && kit::regexMatchesWhole(pattern, std::string(*text));
}

}  // namespace

bool VRWalletCheckTools::isMobileAvailable(Text text) { return matches(text, "^1[0-9]{10}$"); }

bool VRWalletCheckTools::isIDcardAvailable(Text text) {
  return matches(text, "^(\\d{15}$|^\\d{18}$|^\\d{17}(\\d|X|x))$");
}

bool VRWalletCheckTools::isUserNameAvailable(Text text) {
  return matches(text, "^[\u4e00-\u9fff]+(?:\u2022[\u4e00-\u9fff]+)*$");
}

bool VRWalletCheckTools::isAddressUserNameAvailable(Text text) {
  // {0,} lets the empty text match.
  return matches(text, "^(([\u4e00-\u9fa5]|[a-zA-Z]){0,})$");
}

bool VRWalletCheckTools::isBandCardAvailable(Text text) { return matches(text, "^\\d{15,19}$"); }

bool VRWalletCheckTools::isTelphoneAvailable(Text text) { return matches(text, "^[0-9]{3,4}-[0-9]{7,8}$"); }

// Counts UTF-16 code units, so three digits or three Chinese characters both pass.
bool VRWalletCheckTools::isBandCardEndAvailable(Text text) { return text && kit::utf16Length(*text) == 3; }

bool VRWalletCheckTools::isYearValid(Text text) { return matches(text, "^\\d{2}$"); }

bool VRWalletCheckTools::isMonthValid(Text text) {
  if (!text) return false;
  // "07" gives 7 and has two digits, so it passes. "7" is in range but fails the two-digit check.
  // "13" fails the range.
  const auto month = kit::intValueOfText(*text);
  return month >= 1 && month <= 12 && isYearValid(text);
}

}  // namespace kestrova
