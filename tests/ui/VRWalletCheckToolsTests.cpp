/*
 * Table-driven tests of the VRWalletCheckTools validators. Each row binds a check to a text, which
 * may be absent, and the expected result, and SCOPED_TRACE names any failing row. The rows show
 * that each check matches the whole text, so a longer or padded value fails rather than matching a
 * prefix. A second test runs every check on an absent text and expects false.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "ui/VRWalletCheckTools.h"

using kestrova::VRWalletCheckTools;

namespace {

// run holds the static checks, which are plain function pointers of one signature, so all nine fit
// one table. text is optional so a row can stand for an absent value.
struct Case {
  const char* check;
  std::function<bool(VRWalletCheckTools::Text)> run;
  std::optional<std::string> text;
  bool passes;
};

}  // namespace

TEST(VRWalletCheckTools, ChecksTheWholeText) {
  const auto id = &VRWalletCheckTools::isIDcardAvailable;
  const auto name = &VRWalletCheckTools::isUserNameAvailable;
  const auto addressName = &VRWalletCheckTools::isAddressUserNameAvailable;
  const auto month = &VRWalletCheckTools::isMonthValid;
  const auto cardEnd = &VRWalletCheckTools::isBandCardEndAvailable;
  const auto mobile = &VRWalletCheckTools::isMobileAvailable;
  const auto card = &VRWalletCheckTools::isBandCardAvailable;
  const auto phone = &VRWalletCheckTools::isTelphoneAvailable;
  const auto year = &VRWalletCheckTools::isYearValid;
  // Boundary rows for each check. ID numbers of 15 or 18 characters pass, and an 18-character one
  // may end in X or x. Names may join parts only with U+2022, not U+00B7 or a space, and may not
  // end with it. The address name accepts empty text, letters and CJK up to U+9FA5. A month needs
  // two digits from 01 to 12, and a year exactly two digits. Mobiles need 11 digits starting with
  // 1. Cards of 15 and 19 digits pass, while 14 digits or spaces fail. Telephones need a hyphen.
  // Card ends pass letters and Chinese but fail "12" and "1234".
  const Case cases[] = {
      {"id 15 digits", id, "110105491231002", true},
      {"id 18 digits", id, "110105194912310021", true},
      {"id 17 digits and X", id, "11010519491231002X", true},
      {"id 17 digits and x", id, "11010519491231002x", true},
      {"id 16 digits", id, "1101051949123100", false},
      {"id 18 digits ending in Y", id, "11010519491231002Y", false},
      {"id 19 digits", id, "1101051949123100210", false},
      {"name joined by the bullet", name, "艾力\u2022买买提", true},
      {"name joined by the middle dot", name, "艾力\u00b7买买提", false},
      {"name joined by a space", name, "艾力 买买提", false},
      {"plain Chinese name", name, "张三", true},
      {"name with a trailing bullet", name, "张三\u2022", false},
      {"empty name", name, "", false},
      {"address name empty", addressName, "", true},
      {"address name mixed", addressName, "张San李si", true},
      {"address name with a digit", addressName, "张3", false},
      {"address name beyond U+9FA5", addressName, "\u9fa6", false},
      {"month 1", month, "1", false},
      {"month 00", month, "00", false},
      {"month 13", month, "13", false},
      {"month 09", month, "09", true},
      {"month 12", month, "12", true},
      {"card end of letters", cardEnd, "abc", true},
      {"card end of Chinese", cardEnd, "一二三", true},
      {"card end of two", cardEnd, "12", false},
      {"card end of four", cardEnd, "1234", false},
      {"mobile", mobile, "13912345678", true},
      {"mobile too long", mobile, "139123456789", false},
      {"mobile not from 1", mobile, "23912345678", false},
      {"card 15 digits", card, "622202100000000", true},
      {"card 19 digits", card, "6222021000000000000", true},
      {"card 14 digits", card, "62220210000000", false},
      {"card with a space", card, "6222 0210 0000 0000", false},
      {"telephone", phone, "010-12345678", true},
      {"telephone 4 and 7", phone, "0755-1234567", true},
      {"telephone no hyphen", phone, "01012345678", false},
      {"year", year, "25", true},
      {"year of four digits", year, "2025", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.check);
    // Builds the Text explicitly from the optional, an absent row becoming nullopt.
    const VRWalletCheckTools::Text text =
        c.text ? VRWalletCheckTools::Text(*c.text) : VRWalletCheckTools::Text(std::nullopt);
    EXPECT_EQ(c.run(text), c.passes);
  }
}

// All nine checks refuse an absent text, including the address-name check that accepts an empty
// string.
TEST(VRWalletCheckTools, AnAbsentTextNeverPasses) {
  for (auto check :
       {&VRWalletCheckTools::isMobileAvailable, &VRWalletCheckTools::isIDcardAvailable,
        &VRWalletCheckTools::isUserNameAvailable, &VRWalletCheckTools::isAddressUserNameAvailable,
        &VRWalletCheckTools::isBandCardAvailable, &VRWalletCheckTools::isTelphoneAvailable,
        &VRWalletCheckTools::isBandCardEndAvailable, &VRWalletCheckTools::isYearValid,
        &VRWalletCheckTools::isMonthValid}) {
    EXPECT_FALSE(check(std::nullopt));
  }
}
