/*
 * Tests the regex helpers. regexMatchesWhole needs the pattern to cover the whole text and
 * supports Unicode classes and a case-insensitive option. regexSearch and regexFirstMatch give
 * byte offsets and capture groups. regexReplace expands $n references. An invalid pattern makes
 * every helper report no match or no result. The helpers are also called from many threads at
 * once.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "kit/foundation/Regex.h"

TEST(Regex, WholeTextMatchesWithUnicodeClasses) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  // The bracket ranges cover a block of Han code points. The third case fails because its
  // separator is a different dot character from the one the pattern allows.
  const Case cases[] = {
      {"^[一-鿿]+(?:•[一-鿿]+)*$", "张三", true},
      {"^[一-鿿]+(?:•[一-鿿]+)*$", "艾力•买买提", true},
      {"^[一-鿿]+(?:•[一-鿿]+)*$", "艾力·买买提", false},  // middle dot, not the bullet
      {"^[一-鿿]+(?:•[一-鿿]+)*$", "Zhang三", false},
      {"^(([一-龥]|[a-zA-Z]){0,})$", "", true},
      {"\\d{3}", "١٢٣", true},    // \d is any decimal digit
      {"\\d{3}", "1234", false},  // the whole text must match, not a part
      {"[0-9]{3}", "x123", false},
      {"\\p{Han}+", "理财", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.text);
    EXPECT_EQ(kit::regexMatchesWhole(c.pattern, c.text), c.matches);
  }
  EXPECT_TRUE(kit::regexMatchesWhole("^1[3|4|7|5|8][0-9]\\d{4,8}$", "13912345678"));
  EXPECT_TRUE(kit::regexMatchesWhole("abc", "ABC", kit::RegexOptions::caseInsensitive));
  EXPECT_FALSE(kit::regexMatchesWhole("abc", "ABC"));
}

TEST(Regex, SearchGivesByteOffsetsAndGroups) {
  const std::string text = "价格12元，优惠345元";
  // location and length count bytes of the UTF-8 text, which is why they are compared with
  // std::string::find. The third group never takes part in a digit match, so it shows up as
  // nullopt.
  const auto matches = kit::regexSearch("(\\d)(\\d+)|(x)", text);
  ASSERT_EQ(matches.size(), 2u);
  EXPECT_EQ(matches[0].location, text.find("12"));
  EXPECT_EQ(matches[0].length, 2u);
  EXPECT_EQ(matches[1].location, text.find("345"));
  EXPECT_EQ(matches[1].text, "345");
  EXPECT_EQ(matches[1].groups, (std::vector<std::optional<std::string>>{"3", "45", std::nullopt}));

  const auto first = kit::regexFirstMatch("元", text);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->location, text.find("元"));
  EXPECT_FALSE(kit::regexFirstMatch("美元", text));

  // $1 puts back the digits captured by the group. The matched suffix is dropped, and the prefix
  // sign is added before each number.
  EXPECT_EQ(kit::regexReplace("(\\d+)元", text, "¥$1"), "价格¥12，优惠¥345");
}

TEST(Regex, AnInvalidPatternMatchesNothing) {
  for (const char* pattern : {"([", "a{2,1}", "\\", "[z-a]"}) {
    SCOPED_TRACE(pattern);
    EXPECT_FALSE(kit::regexIsValid(pattern));
    EXPECT_FALSE(kit::regexMatchesWhole(pattern, "anything"));
    EXPECT_TRUE(kit::regexSearch(pattern, "anything").empty());
    EXPECT_FALSE(kit::regexFirstMatch(pattern, "anything"));
    EXPECT_FALSE(kit::regexReplace(pattern, "anything", "x"));
  }
  // A reference to a group the pattern does not have makes the whole replace fail instead of
  // inserting nothing.
  EXPECT_FALSE(kit::regexReplace("a", "aaa", "$9"));  // no such group
}

TEST(Regex, SharedPatternsFromManyThreads) {
  std::vector<std::thread> threads;
  std::vector<int> hits(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &hits] {
      for (int i = 0; i < 200; ++i) {
        // Each thread builds 200 eleven-digit numbers starting with 1, so every one must match.
        // The second call runs 20 different patterns in turn, at the same time as the other
        // threads.
        const std::string text = std::to_string(13000000000LL + i * 7 + t);
        if (kit::regexMatchesWhole("^1[0-9]{10}$", text)) ++hits[t];
        kit::regexMatchesWhole("^p" + std::to_string(i % 20) + "$", "p1");
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int count : hits) EXPECT_EQ(count, 200);
}
