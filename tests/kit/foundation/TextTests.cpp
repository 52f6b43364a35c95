/*
 * Tests the text helpers. Leading-number and truth readings take a number from the start of a text
 * and clamp results that overflow. utf16Length counts the UTF-16 code units a UTF-8 text would
 * take. isValidUtf8 accepts only well-formed Unicode scalar values and checks texts longer than 4
 * GiB to their end. stringWithFormat formats like printf.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kit/foundation/Format.h"
#include "kit/foundation/Text.h"

TEST(TextValues, ReadLeadingNumbersAndTruth) {
  struct Case {
    const char* text;
    std::int64_t integer;
    double number;
    bool truth;
  };
  // Worked rows: the integer reading stops at the first non-digit, so "3.99" gives 3, "1e3" gives
  // 1 and "0x10" gives 0. The double reading takes a fraction and an exponent, so "1e3" gives 1000
  // and ".5x" gives 0.5, but "inf" gives 0. For truth, "  yes" and "00T" are true while "0", "N"
  // and ".5x" are false.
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
  // The 32-bit reading clamps as well: eleven nines are more than int32 can hold, so the result is
  // its maximum.
  EXPECT_EQ(kit::intValueOfText("99999999999"), std::numeric_limits<std::int32_t>::max());
}

TEST(TextValues, CountsUtf16UnitsAndTellsWellFormedUtf8) {
  EXPECT_EQ(kit::utf16Length(""), 0u);
  EXPECT_EQ(kit::utf16Length("abc"), 3u);
  EXPECT_EQ(kit::utf16Length("张三"), 2u);
  EXPECT_EQ(kit::utf16Length("a😀"), 3u);  // outside the basic plane: two units
  EXPECT_TRUE(kit::isValidUtf8("张三😀"));
  // A multibyte sequence cut short is not valid.
  EXPECT_FALSE(kit::isValidUtf8("\xe5\xbc"));
}

TEST(TextValues, RefusesWhatIsNoUnicodeScalarValue) {
  struct Case {
    std::string bytes;
    bool valid;
    std::size_t units;
  };
  // The units column shows that each byte of an ill-formed sequence counts as one unit. A
  // well-formed four-byte sequence counts as two, a three-byte one as one, and an embedded NUL as
  // one character.
  const std::vector<Case> cases = {
      {"\xf4\x8f\xbf\xbf", true, 2},       // U+10FFFF, the last code point
      {"\xf4\x90\x80\x80", false, 4},      // U+110000
      {"\xf5\x80\x80\x80", false, 4},      // lead byte of nothing Unicode has
      {"\xf7\xbf\xbf\xbf", false, 4},      // U+1FFFFF
      {"\xf8\x88\x80\x80\x80", false, 5},  // five-byte form
      {"\xed\x9f\xbf", true, 1},           // U+D7FF
      {"\xed\xa0\x80", false, 3},          // U+D800, a surrogate
      {"\xed\xbf\xbf", false, 3},          // U+DFFF
      {"\xc0\xaf", false, 2},               // overlong '/'
      {"\xe0\x80\xaf", false, 3},          // overlong '/'
      {"\xf0\x8f\xbf\xbf", false, 4},      // overlong U+FFFF
      {std::string("a\0b", 3), true, 3},
      {"\x80", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(kit::isValidUtf8(c.bytes), c.valid);
    EXPECT_EQ(kit::utf16Length(c.bytes), c.units);
  }
}

TEST(TextValues, LongTextIsCheckedToItsEnd) {
  // More than 4 GiB of address space, untouched pages read as zeros (valid UTF-8); one bad byte
  // near the start must be found, however the length would wrap in 32 bits.
  const std::size_t size = (std::size_t{1} << 32) + 1;
  // MAP_NORESERVE lets more than 4 GiB be mapped without backing it. Only the first page is ever
  // written; every other byte reads as zero.
  void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  auto* bytes = static_cast<char*>(memory);
  // A bad byte at offset 5 must be found even though the length does not fit in 32 bits.
  bytes[5] = '\xff';
  EXPECT_FALSE(kit::isValidUtf8(std::string_view(bytes, size)));
  ::munmap(memory, size);
}

TEST(StringWithFormat, FormatsLikePrintf) {
  EXPECT_EQ(kit::stringWithFormat("%s%d%s", "密码错误，还可以再输入", 3, "次"), "密码错误，还可以再输入3次");
  // %05.1f rounds 3.14159 to 3.1 and pads it with zeros to width 5, giving "003.1". %lld takes the
  // int64 maximum unchanged.
  EXPECT_EQ(kit::stringWithFormat("%.2f|%lld|%05.1f", 12.345, 9223372036854775807LL, 3.14159),
            "12.35|9223372036854775807|003.1");
  const std::string longText(1000, 'x');
  // A 1000-character argument must come out whole, with no part of the output cut off.
  EXPECT_EQ(kit::stringWithFormat("<%s>", longText.c_str()), "<" + longText + ">");
}
