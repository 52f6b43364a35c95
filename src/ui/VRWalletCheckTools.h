#pragma once
// Checks of what the user typed into a form, before the form is sent. Patterns must match the
// whole text; an absent text never passes.

#include <optional>
#include <string_view>

namespace kestrova {

class VRWalletCheckTools {
 public:
  using Text = std::optional<std::string_view>;

  // "1" and ten more digits.
  static bool isMobileAvailable(Text text);
  // 15 or 18 digits, or 17 digits and X or x.
  static bool isIDcardAvailable(Text text);
  // Chinese characters (U+4E00 to U+9FFF), groups joined by the bullet U+2022.
  static bool isUserNameAvailable(Text text);
  // Chinese characters (U+4E00 to U+9FA5) and ASCII letters; the empty text passes.
  static bool isAddressUserNameAvailable(Text text);
  // 15 to 19 digits.
  static bool isBandCardAvailable(Text text);
  // Area code of 3 or 4 digits, a hyphen, 7 or 8 digits.
  static bool isTelphoneAvailable(Text text);
  // Exactly three characters of any kind.
  static bool isBandCardEndAvailable(Text text);
  // Two digits.
  static bool isYearValid(Text text);
  // Two digits from 01 to 12.
  static bool isMonthValid(Text text);
};

}  // namespace kestrova
