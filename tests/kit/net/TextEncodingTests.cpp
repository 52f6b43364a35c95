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
