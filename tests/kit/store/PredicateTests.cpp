#include <gtest/gtest.h>

#include "kit/store/Predicate.h"

namespace {

struct LikeCase {
  const char* text;
  const char* pattern;
  bool caseInsensitive;
  bool expected;
};

class LikeMatching : public testing::TestWithParam<LikeCase> {};

TEST_P(LikeMatching, FollowsWildcardRules) {
  const auto& c = GetParam();
  EXPECT_EQ(kit::likeMatches(c.text, c.pattern, c.caseInsensitive), c.expected)
      << "'" << c.text << "' like '" << c.pattern << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LikeMatching,
    testing::Values(LikeCase{"Beijing", "Beijing", false, true}, LikeCase{"Beijing", "beijing", false, false},
                    LikeCase{"Beijing", "beijing", true, true}, LikeCase{"Beijing", "Bei*", false, true},
                    LikeCase{"Beijing", "*jing", false, true}, LikeCase{"Beijing", "B*j*g", false, true},
                    LikeCase{"Beijing", "Bei", false, false},  // the whole text must match
                    LikeCase{"Beijing", "Beijin?", false, true},
                    LikeCase{"Beijing", "Beijing?", false, false}, LikeCase{"", "*", false, true},
                    LikeCase{"", "?", false, false}, LikeCase{"aaa", "a*a*a", false, true},
                    LikeCase{"ab", "a*a*", false, false},
                    LikeCase{"北京市", "北京?", false, true},  // ? is one character, not one byte
                    LikeCase{"北京市", "北京", false, false}, LikeCase{"ÄRGER", "ärger", true, true},
                    LikeCase{"100%", "100%", false, true}, LikeCase{"1000", "100%", false, false},
                    LikeCase{"a_c", "a_c", false, true}, LikeCase{"abc", "a_c", false, false},
                    LikeCase{"O'Brien", "O'Brien", false, true}, LikeCase{"a\\b", "a\\b", false, true}));

}  // namespace
