#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kit/foundation/Format.h"
#include "kit/foundation/Text.h"

TEST(TextValues, ReadLeadingNumbersAndTruth) {
  struct Case {
    const char* text;
    std::int64_t integer;
    double number;
    bool truth;
  };
  const Case cases[] = {
      {" -12abc", -12, -12.0, true},
      {"+7", 7, 7.0, true},
      {"abc", 0, 0.0, false},
      {"3.99", 3, 3.99, true},
      {"0x10", 0, 0.0, false},
      {"1e3", 1, 1000.0, true},
      {".5x", 0, 0.5, false},
      {"  yes", 0, 0.0, true},
      {"00T", 0, 0.0, true},
      {"0", 0, 0.0, false},
      {"-0009", -9, -9.0, true},
      {"N", 0, 0.0, false},
      {"", 0, 0.0, false},
      {"inf", 0, 0.0, false},
      {"1e", 1, 1.0, true},
      {"99999999999999999999", std::numeric_limits<std::int64_t>::max(), 1e20, true},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), -9223372036854775808.0, true},
      {"1e999", 1, HUGE_VAL, true},
      {"1e-999", 1, 0.0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(kit::integerValueOfText(c.text), c.integer);
    EXPECT_EQ(kit::doubleValueOfText(c.text), c.number);
    EXPECT_EQ(kit::boolValueOfText(c.text), c.truth);
  }
  EXPECT_EQ(kit::intValueOfText("99999999999"), std::numeric_limits<std::int32_t>::max());
}

TEST(TextValues, CountsUtf16UnitsAndTellsWellFormedUtf8) {
  EXPECT_EQ(kit::utf16Length(""), 0u);
  EXPECT_EQ(kit::utf16Length("abc"), 3u);
  EXPECT_EQ(kit::utf16Length("张三"), 2u);
  EXPECT_EQ(kit::utf16Length("a😀"), 3u);  // outside the basic plane: two units
  EXPECT_TRUE(kit::isValidUtf8("张三😀"));
  EXPECT_FALSE(kit::isValidUtf8("\xe5\xbc"));
}

TEST(StringWithFormat, FormatsLikePrintf) {
  EXPECT_EQ(kit::stringWithFormat("%s%d%s", "密码错误，还可以再输入", 3, "次"), "密码错误，还可以再输入3次");
  EXPECT_EQ(kit::stringWithFormat("%.2f|%lld|%05.1f", 12.345, 9223372036854775807LL, 3.14159),
            "12.35|9223372036854775807|003.1");
  const std::string longText(1000, 'x');
  EXPECT_EQ(kit::stringWithFormat("<%s>", longText.c_str()), "<" + longText + ">");
}
