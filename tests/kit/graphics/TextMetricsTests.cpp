#include <gtest/gtest.h>

#include "kit/graphics/TextMetrics.h"

namespace kit {
namespace {

struct MeasureCase {
  std::string text;
  double fontSize;
  bool bold;
  double maxWidth;
  LineBreakMode mode;
  Size expected;
};

class TextMetricsTableTest : public ::testing::TestWithParam<MeasureCase> {};

TEST_P(TextMetricsTableTest, MeasuresWithTheFixedTable) {
  const auto& c = GetParam();
  EXPECT_EQ(TextMetrics::measure(c.text, Font{"", c.fontSize, c.bold}, c.maxWidth, c.mode), c.expected)
      << c.text;
}

constexpr auto kWord = LineBreakMode::WordWrap;
constexpr auto kChar = LineBreakMode::CharWrap;
constexpr double kAny = TextMetrics::kNoLimit;

INSTANTIATE_TEST_SUITE_P(
    Cases, TextMetricsTableTest,
    ::testing::Values(
        // Full-width characters are one em each; 16 pt lines are 20 pt high.
        MeasureCase{"一二三四五", 16, false, kAny, kWord, {80, 20}},
        MeasureCase{"一二三四五", 16, false, 50, kChar, {48, 40}},
        MeasureCase{"一二三四五", 16, false, 50, kWord, {48, 40}},
        MeasureCase{"，。！", 10, false, kAny, kWord, {30, 12}},
        // Closing punctuation never starts a line: "三，" moves down together.
        MeasureCase{"一二三，四", 10, false, 30, kWord, {30, 24}},
        // Mixed: two ideographs, three digits, one ideograph at 14 pt: 14 + 14 + 23.52 + 14.
        MeasureCase{"余额100元", 14, false, kAny, kWord, {66, 17}},
        // Letters by class at 10 pt: "hello" 24, space 2.2, "world" 26.8.
        MeasureCase{"hello world", 10, false, kAny, kWord, {53, 12}},
        MeasureCase{"hello world", 10, false, 30, kWord, {27, 24}},
        // A word longer than the line breaks between characters.
        MeasureCase{"abcdefgh", 10, false, 20, kWord, {18, 36}},
        MeasureCase{"ab cdefgh", 10, false, 28, kChar, {26, 24}},
        MeasureCase{"ab cdefgh", 10, false, 28, kWord, {27, 36}},
        // Trailing spaces don't count; newlines always break.
        MeasureCase{"ab   ", 10, false, kAny, kWord, {12, 12}},
        MeasureCase{"ab\ncd\n", 10, false, kAny, kWord, {12, 36}},
        // Bold widens all but full-width characters.
        MeasureCase{"abc", 10, true, kAny, kWord, {19, 12}},
        MeasureCase{"一二", 10, true, kAny, kWord, {20, 12}},
        MeasureCase{"", 17, false, 100, kWord, {0, 0}}));

TEST(TextMetricsTest, AdvanceClasses) {
  const Font font{"", 20, false};
  struct Case {
    char32_t c;
    double advance;
  };
  for (const Case& c :
       {Case{U'8', 11.2}, Case{U'i', 6.6}, Case{U'W', 17.2}, Case{U'A', 13.2}, Case{U'a', 11.6},
        Case{U',', 6.8}, Case{U'%', 18.6}, Case{U'-', 11.4}, Case{U' ', 4.4}, Case{U'中', 20},
        Case{U'ア', 20}, Case{U'Ａ', 20}, Case{U'é', 12}, Case{U'\u200B', 0}, Case{U'\u0301', 0}}) {
    EXPECT_DOUBLE_EQ(TextMetrics::advance(c.c, font), c.advance) << static_cast<unsigned>(c.c);
  }
  EXPECT_EQ(TextMetrics::lineHeight(Font{"", 14, false}), 17);
}

TEST(TextMetricsTest, BoxHeightAndLineCountLimitTheLines) {
  const Font font{"", 16, false};
  const std::string text = "一二三四五六";
  EXPECT_EQ(TextMetrics::measure(text, font, Size{32, kAny}, kWord), (Size{32, 60}));
  EXPECT_EQ(TextMetrics::measure(text, font, Size{32, 45}, kWord), (Size{32, 40}));
  EXPECT_EQ(TextMetrics::measure(text, font, Size{32, 5}, kWord), (Size{32, 20}));  // at least one line
  EXPECT_EQ(TextMetrics::measure(text, font, Size{32, kAny}, kWord, 1), (Size{32, 20}));
  // The largest float as the height, as the screens pass it, means no limit.
  EXPECT_EQ(TextMetrics::measure(text, font, Size{32, 3.4028235e38}, kWord), (Size{32, 60}));
  // Clipping keeps one line, no wider than the box.
  EXPECT_EQ(TextMetrics::measure(text, font, Size{32, kAny}, LineBreakMode::Clip), (Size{32, 20}));
}

TEST(TextMetricsTest, LinesKeepTheirText) {
  const auto lines = TextMetrics::lines("买入 fund 基金\nok", Font{"", 10, false}, 45, kWord);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "买入 fund");
  EXPECT_EQ(lines[1].text, "基金");
  EXPECT_EQ(lines[2].text, "ok");
  EXPECT_DOUBLE_EQ(lines[1].width, 20);
  // Byte offsets into the measured text, for styling parts of it.
  EXPECT_EQ(lines[0].offset, 0u);
  EXPECT_EQ(lines[1].offset, 12u);
  EXPECT_EQ(lines[2].offset, 19u);
}

}  // namespace
}  // namespace kit
