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

// Ignoring case means full Unicode case folding (the default one, not the Turkic), on both sides.
INSTANTIATE_TEST_SUITE_P(
    CaseFolding, LikeMatching,
    testing::Values(
        // One character may fold to several: sharp s is "ss".
        LikeCase{"straße", "STRASSE", true, true}, LikeCase{"STRASSE", "straße", true, true},
        LikeCase{"Straße", "strasse", true, true}, LikeCase{"straße", "STRASSE", false, false},
        LikeCase{"straße", "STRA?E", true, true},     // ? is one character of the text, "ß" whole
        LikeCase{"STRASSE", "stra?e", true, false},   // ... and "SS" is two
        LikeCase{"straße", "*SSE", true, true}, LikeCase{"straße", "STRAS*", true, true},
        LikeCase{"ﬃ", "FFI", true, true},              // ligature folds to three letters
        // Greek sigma: capital, medial and final forms are one letter.
        LikeCase{"ΟΔΥΣΣΕΥΣ", "οδυσσευς", true, true}, LikeCase{"σοφος", "ΣΟΦΟΣ", true, true},
        LikeCase{"σοφος", "ΣΟΦΟΣ", false, false}, LikeCase{"ΣΟΦΟΣ", "σοφο?", true, true},
        // Turkish dotted and dotless I under the default folding.
        LikeCase{"İstanbul", "i\u0307stanbul", true, true}, LikeCase{"İstanbul", "istanbul", true, false},
        LikeCase{"İSTANBUL", "?stanbul", true, true}, LikeCase{"ISPARTA", "isparta", true, true},
        LikeCase{"ısparta", "ISPARTA", true, false}, LikeCase{"ısparta", "ısparta", true, true},
        // Wildcards themselves never fold; malformed bytes still compare deterministically.
        LikeCase{"a*b", "A**B", true, true}, LikeCase{"\xff\xfe", "??", true, true},
        // Above U+10FFFF, surrogates and overlong forms are no single character.
        LikeCase{"\xf4\x90\x80\x80", "?", false, false}, LikeCase{"\xed\xa0\x80", "?", false, false},
        LikeCase{"\xc0\xaf", "?", false, false}, LikeCase{"\xf4\x8f\xbf\xbf", "?", false, true}));

}  // namespace
