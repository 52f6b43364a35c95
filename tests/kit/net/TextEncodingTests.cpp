#include <gtest/gtest.h>

#include "kit/net/TextEncoding.h"

namespace {

struct RoundTrip {
  const char* text;
  kit::TextEncoding encoding;
  const char* hex;
};

class TextEncodingRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(TextEncodingRoundTrip, EncodesToTheKnownBytesAndBack) {
  const auto& c = GetParam();
  auto bytes = kit::encodeText(c.text, c.encoding);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(kit::hexString(*bytes), c.hex);
  EXPECT_EQ(kit::decodeText(*bytes, c.encoding), c.text);
}

INSTANTIATE_TEST_SUITE_P(Table, TextEncodingRoundTrip,
                         ::testing::Values(RoundTrip{"中文", kit::TextEncoding::kGBK, "d6d0cec4"},
                                           RoundTrip{"中文", kit::TextEncoding::kGB18030, "d6d0cec4"},
                                           RoundTrip{"中文", kit::TextEncoding::kUTF8, "e4b8ade69687"},
                                           // GB18030 holds what GBK cannot, so any text round-trips.
                                           RoundTrip{"😀€", kit::TextEncoding::kGB18030, "9439fc36a2e3"},
                                           RoundTrip{"café", kit::TextEncoding::kISOLatin1, "636166e9"},
                                           RoundTrip{"a+b=c&d", kit::TextEncoding::kGBK, "612b623d632664"},
                                           RoundTrip{"", kit::TextEncoding::kGBK, ""}));

TEST(TextEncoding, TextTheTargetCannotHoldGivesNothing) {
  EXPECT_FALSE(kit::encodeText("中", kit::TextEncoding::kISOLatin1));
  EXPECT_FALSE(kit::encodeText("😀", kit::TextEncoding::kGBK));
  EXPECT_FALSE(kit::encodeText("\xff\xfe not utf-8", kit::TextEncoding::kGBK));
}

TEST(TextEncoding, ADefaultIgnorableTheTargetCannotHoldIsAnErrorNotDropped) {
  // zero-width space, soft hyphen, byte-order mark, bidi override, word joiner, variation selector
  for (const char* text : {"pa\u200bss\u00adword\ufeff", "pass\u200b", "\ufeffpass", "a\u202eb", "a\u2060b",
                           "a\ufe0fb", "a\u180eb"}) {
    EXPECT_FALSE(kit::encodeText(text, kit::TextEncoding::kGBK)) << text;
  }
  for (const char* text : {"pa\u200bss", "\ufeffpass", "a\u202eb", "a\u034fb"}) {
    EXPECT_FALSE(kit::encodeText(text, kit::TextEncoding::kISOLatin1)) << text;
  }
  // What the target holds is kept: Latin-1 has the soft hyphen, GB18030 everything.
  EXPECT_EQ(kit::encodeText("pa\u00adss", kit::TextEncoding::kISOLatin1), kit::toBytes("pa\xadss"));
  const std::string hidden = "pa\u200bss\u00adword\ufeff";
  auto gb = kit::encodeText(hidden, kit::TextEncoding::kGB18030);
  ASSERT_TRUE(gb);
  EXPECT_EQ(kit::decodeText(*gb, kit::TextEncoding::kGB18030), hidden);
  EXPECT_EQ(kit::encodeText(hidden, kit::TextEncoding::kUTF8), kit::toBytes(hidden));
}

TEST(TextEncoding, InvalidBytesGiveNothing) {
  EXPECT_FALSE(kit::decodeText(std::string_view("\xc3\x28"), kit::TextEncoding::kUTF8));
  EXPECT_FALSE(kit::decodeText(std::string_view("ok\xd6"), kit::TextEncoding::kGBK));  // cut in a character
  // Every byte is a Latin-1 character.
  EXPECT_EQ(kit::decodeText(std::string_view("\xe9\xff"), kit::TextEncoding::kISOLatin1), "éÿ");
}

TEST(TextEncoding, LongTextGrowsTheOutput) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "汉字abc";
  auto bytes = kit::encodeText(text, kit::TextEncoding::kGB18030);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 5000u * 7);
  EXPECT_EQ(kit::decodeText(*bytes, kit::TextEncoding::kGB18030), text);
}

// One code point as UTF-8.
std::string utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  }
  return out;
}

// The four bytes of the GB18030 four-byte sequence with linear index `n`.
std::string gbFourBytes(unsigned n, unsigned char firstBase) {
  std::string out(4, '\0');
  out[3] = static_cast<char>(0x30 + n % 10);
  n /= 10;
  out[2] = static_cast<char>(0x81 + n % 126);
  n /= 126;
  out[1] = static_cast<char>(0x30 + n % 10);
  n /= 10;
  out[0] = static_cast<char>(firstBase + n);
  return out;
}

struct GbCase {
  char32_t codePoint;
  const char* hex;
};

TEST(TextEncoding, GB18030FourByteAndPrivateUseTable) {
  const std::vector<GbCase> table{
      {0x0080, "81308130"},    // the first four-byte sequence
      {0x00a5, "81308436"},    // yen sign
      {0x1e3f, "a8bc"},        // moved to two bytes by the 2005 table
      {0xe7c7, "8135f437"},    // ...which freed this four-byte one for the private-use point
      {0xe000, "aaa1"},        // private-use area, user-defined block 1
      {0xe233, "affe"},        // ...and its last point
      {0xe4c5, "fefe"},        // the end of user-defined block 2
      {0xe4c6, "a140"},        // user-defined block 3
      {0xe765, "a7a0"},        // ...and its last point
      {0xffff, "8431a439"},    // the last four-byte BMP sequence
      {0x10000, "90308130"},   // the first supplementary one
      {0x1f600, "9439fc36"},   // an emoji
      {0x10ffff, "e3329a35"},  // the last one
  };
  for (const auto& c : table) {
    const std::string text = utf8Of(c.codePoint);
    auto bytes = kit::encodeText(text, kit::TextEncoding::kGB18030);
    ASSERT_TRUE(bytes) << std::hex << static_cast<unsigned>(c.codePoint);
    EXPECT_EQ(kit::hexString(*bytes), c.hex) << std::hex << static_cast<unsigned>(c.codePoint);
    EXPECT_EQ(kit::decodeText(*bytes, kit::TextEncoding::kGB18030), text) << c.hex;
  }
}

TEST(TextEncoding, EveryValidGB18030FourByteSequenceDecodesAndRoundTrips) {
  // The whole BMP block 81 30 81 30 .. 84 31 A4 39, and the supplementary block 90 30 81 30 ..
  // E3 32 9A 35 (one sequence in 251, and its last).
  struct Block {
    unsigned char firstBase;
    unsigned count;
    unsigned stride;
  };
  size_t failures = 0;
  for (const Block block : {Block{0x81, 39420, 1}, Block{0x90, 0x100000, 251}}) {
    const unsigned last = block.count - 1;
    for (unsigned n = 0; n <= last; n = (n == last || n + block.stride <= last) ? n + block.stride : last) {
      const std::string bytes = gbFourBytes(n, block.firstBase);
      auto text = kit::decodeText(std::string_view(bytes), kit::TextEncoding::kGB18030);
      auto back = text ? kit::encodeText(*text, kit::TextEncoding::kGB18030) : std::nullopt;
      // A code point held by a two-byte sequence may decode from its old four-byte form; every
      // other one must come back as the same four bytes.
      const bool ok = text && back && (kit::toString(*back) == bytes || back->size() == 2);
      if (!ok && ++failures < 5) ADD_FAILURE() << "sequence " << kit::hexString(kit::toBytes(bytes));
    }
  }
  EXPECT_EQ(failures, 0u);
  // Past either block nothing is assigned.
  EXPECT_FALSE(kit::decodeText(std::string_view("\x84\x31\xa5\x30"), kit::TextEncoding::kGB18030));
  EXPECT_FALSE(kit::decodeText(std::string_view("\xe3\x32\x9a\x36"), kit::TextEncoding::kGB18030));
}

TEST(TextEncoding, EveryPrivateUsePointRoundTripsThroughGB18030) {
  for (char32_t c = 0xe000; c <= 0xf8ff; ++c) {
    const std::string text = utf8Of(c);
    auto bytes = kit::encodeText(text, kit::TextEncoding::kGB18030);
    ASSERT_TRUE(bytes) << std::hex << static_cast<unsigned>(c);
    ASSERT_EQ(kit::decodeText(*bytes, kit::TextEncoding::kGB18030), text)
        << std::hex << static_cast<unsigned>(c);
  }
}

TEST(TextEncoding, UTF8ReadingRefusesWhatIsNotUnicode) {
  const std::vector<std::string> bad{
      "\xf4\x90\x80\x80",      // U+110000, above the last code point
      "\xf7\xbf\xbf\xbf",      // U+1FFFFF
      "\xf8\x88\x80\x80\x80",  // a five-byte form
      "\xed\xa0\x80",          // a UTF-16 surrogate
      "\xc0\x80",              // an overlong NUL
      "\xe4\xb8",              // cut in a character
  };
  for (const auto& bytes : bad) {
    EXPECT_FALSE(kit::decodeText(std::string_view(bytes), kit::TextEncoding::kUTF8))
        << kit::hexString(kit::toBytes(bytes));
    EXPECT_FALSE(kit::encodeText(bytes, kit::TextEncoding::kGB18030)) << kit::hexString(kit::toBytes(bytes));
  }
  EXPECT_EQ(kit::decodeText(std::string_view("\xf4\x8f\xbf\xbf"), kit::TextEncoding::kUTF8),
            "\xf4\x8f\xbf\xbf");
}

TEST(TextEncoding, CharsetNamesMapToEncodings) {
  using kit::TextEncoding;
  const std::vector<std::pair<std::string, std::optional<TextEncoding>>> table{
      {"UTF-8", TextEncoding::kUTF8},
      {"utf8", TextEncoding::kUTF8},
      {"\"utf-8\"", TextEncoding::kUTF8},
      {"GBK", TextEncoding::kGBK},
      {"gb2312", TextEncoding::kGBK},
      {"GB18030", TextEncoding::kGB18030},
      {"ISO-8859-1", TextEncoding::kISOLatin1},
      {"us-ascii", TextEncoding::kISOLatin1},
      {"big5", std::nullopt},
      {"", std::nullopt}};
  for (const auto& [name, expected] : table) EXPECT_EQ(kit::textEncodingForCharset(name), expected) << name;
  for (auto e : {TextEncoding::kUTF8, TextEncoding::kGB18030, TextEncoding::kGBK, TextEncoding::kISOLatin1}) {
    EXPECT_EQ(kit::textEncodingForCharset(kit::charsetName(e)), e);
  }
}

}  // namespace
