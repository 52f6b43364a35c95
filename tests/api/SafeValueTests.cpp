/*
 * Checks the safe readers over kit::Value: key and key-path lookups, null tests, and the integer,
 * double, bool and text readings of text and JSON values. The shared answer kAnswer holds text,
 * null, numbers, a flag, empty text and nested objects. The ReadingRules cases give one value with
 * its expected integer, real and truth readings, and run once for text values and once for JSON
 * values.
 */
#include <gtest/gtest.h>

#include "api/SafeValue.h"

namespace {

using namespace kestrova;
using kit::Value;

// Parsed once for every test; "nothing" and "user.info.gone" are JSON nulls, while "absent" does
// not exist.
const Value kAnswer = Value::parse(R"({
  "name": "张三", "nothing": null, "amount": 12.5, "count": 3, "flag": true, "empty": "",
  "user": {"info": {"mobile": "138", "gone": null}, "list": [1]}
})");

TEST(SafeValue, KeyLookupsTellNullFromMissing) {
  EXPECT_EQ(objectForKeySafely(kAnswer, "name"), Value("张三"));
  EXPECT_EQ(objectForKeySafely(kAnswer, "nothing"), std::nullopt);
  EXPECT_EQ(objectForKeySafely(kAnswer, "absent"), std::nullopt);
  EXPECT_EQ(valueForKeySafely(kAnswer, "count"), Value(3));
  EXPECT_EQ(valueForKeySafely(kAnswer, "nothing"), std::nullopt);
  EXPECT_EQ(valueForKeySafely(kAnswer, "absent"), std::nullopt);

  // stringValueForKeySafely differs from the plain lookup only for null. It turns null into empty
  // text, keeps a missing key as nullopt and leaves numbers as numbers.
  EXPECT_EQ(stringValueForKeySafely(kAnswer, "nothing"), Value(""));  // null: empty text
  EXPECT_EQ(stringValueForKeySafely(kAnswer, "absent"), std::nullopt);
  EXPECT_EQ(stringValueForKeySafely(kAnswer, "count"), Value(3));  // a number stays a number
  EXPECT_EQ(stringValueForKeySafely(kAnswer, "name"), Value("张三"));

  // Not a dictionary at all: nothing, never a failure.
  EXPECT_EQ(valueForKeySafely(Value::array({1}), "x"), std::nullopt);
  EXPECT_EQ(stringValueForKeySafely(Value(), "x"), std::nullopt);
}

TEST(SafeValue, KeyPaths) {
  // Dots split the path into nested keys, and a path without a dot is a plain lookup.
  EXPECT_EQ(valueForKeyPathSafely(kAnswer, "user.info.mobile"), Value("138"));
  EXPECT_EQ(valueForKeyPathSafely(kAnswer, "user.list"), Value::array({1}));
  EXPECT_EQ(valueForKeyPathSafely(kAnswer, "name"), Value("张三"));
  // A null at the end of a path is nothing, just like a missing key.
  EXPECT_EQ(valueForKeyPathSafely(kAnswer, "user.info.gone"), std::nullopt);
  EXPECT_EQ(valueForKeyPathSafely(kAnswer, "user.info.absent"), std::nullopt);
  EXPECT_EQ(valueForKeyPathSafely(kAnswer, "name.first"), std::nullopt);     // text has no keys
  EXPECT_EQ(valueForKeyPathSafely(kAnswer, "nothing.first"), std::nullopt);  // null has none either
}

TEST(SafeValue, NullIsNotNothing) {
  EXPECT_TRUE(isNull(kAnswer["nothing"]));
  EXPECT_FALSE(isNull(kAnswer["empty"]));
  // An empty optional is not null; only a present null Value is.
  EXPECT_FALSE(isNull(std::optional<Value>()));
  EXPECT_TRUE(isNull(std::optional<Value>(Value())));
}

struct ReadingCase {
  Value value;
  int64_t integer;
  double real;
  bool truth;
};

class ReadingRules : public testing::TestWithParam<ReadingCase> {};

TEST_P(ReadingRules, MatchThePlatformConversions) {
  const auto& c = GetParam();
  EXPECT_EQ(intValueOf(c.value), c.integer) << c.value;
  EXPECT_DOUBLE_EQ(doubleValueOf(c.value), c.real) << c.value;
  EXPECT_EQ(boolValueOf(c.value), c.truth) << c.value;
}

// Text reading skips leading whitespace and takes an optional sign and leading digits. Hex, a
// second sign or a space after the sign read 0. "1e3" reads 1 as an integer but 1000 as a double,
// and a value too large for int64_t saturates at INT64_MAX. For truth, "  yes", "00T" and "-0009"
// read true, while "0", "N", "" and ".5" read false.
INSTANTIATE_TEST_SUITE_P(Text, ReadingRules,
                         testing::Values(ReadingCase{" -12abc", -12, -12, true},
                                         ReadingCase{"+7", 7, 7, true}, ReadingCase{"abc", 0, 0, false},
                                         ReadingCase{"0x10", 0, 0, false}, ReadingCase{"1e3", 1, 1000, true},
                                         ReadingCase{"3.99", 3, 3.99, true}, ReadingCase{"  yes", 0, 0, true},
                                         ReadingCase{"00T", 0, 0, true}, ReadingCase{"0", 0, 0, false},
                                         ReadingCase{"-0009", -9, -9, true}, ReadingCase{"N", 0, 0, false},
                                         ReadingCase{"true", 0, 0, true}, ReadingCase{"false", 0, 0, false},
                                         ReadingCase{"", 0, 0, false}, ReadingCase{"- 5", 0, 0, false},
                                         ReadingCase{"--5", 0, 0, false}, ReadingCase{"\t\n42", 42, 42, true},
                                         ReadingCase{".5", 0, 0.5, false},
                                         ReadingCase{"99999999999999999999", INT64_MAX, 1e20, true}));

// JSON numbers cut toward zero for the integer reading (-3.99 becomes -3), but any nonzero number
// is true, so 0.4 is true with integer 0. 1e30 saturates at INT64_MAX. Null, arrays and objects
// read as 0 and false.
INSTANTIATE_TEST_SUITE_P(Json, ReadingRules,
                         testing::Values(ReadingCase{3.99, 3, 3.99, true},
                                         ReadingCase{-3.99, -3, -3.99, true}, ReadingCase{0.4, 0, 0.4, true},
                                         ReadingCase{0, 0, 0, false}, ReadingCase{-5, -5, -5, true},
                                         ReadingCase{true, 1, 1, true}, ReadingCase{false, 0, 0, false},
                                         ReadingCase{1e30, INT64_MAX, 1e30, true},
                                         ReadingCase{Value(), 0, 0, false},  // null
                                         ReadingCase{Value::array({1}), 0, 0, false},
                                         ReadingCase{Value::object(), 0, 0, false}));

// A missing optional reads as zero, false and empty text, so callers need no check before reading.
TEST(ReadingRules, MissingReadsAsZero) {
  const auto missing = valueForKeySafely(kAnswer, "absent");
  EXPECT_EQ(intValueOf(missing), 0);
  EXPECT_EQ(doubleValueOf(missing), 0.0);
  EXPECT_FALSE(boolValueOf(missing));
  EXPECT_EQ(textLengthOf(missing), 0u);
  EXPECT_EQ(textOrEmpty(missing), "");
  EXPECT_EQ(intValueOf(valueForKeySafely(kAnswer, "count")), 3);
  EXPECT_DOUBLE_EQ(doubleValueOf(valueForKeySafely(kAnswer, "amount")), 12.5);
}

// The text readers never convert: a number has text length 0 and empty text, and does not equal
// its digits. Null does not equal "" unless it was first turned into empty text by
// stringValueForKeySafely.
TEST(ReadingRules, NullAndNumbersAnswerTextQuestionsEmpty) {
  EXPECT_EQ(textLengthOf(kAnswer["nothing"]), 0u);
  EXPECT_EQ(intValueOf(kAnswer["nothing"]), 0);
  EXPECT_EQ(textLengthOf(kAnswer["count"]), 0u);  // so a length test treats a numeric field as empty
  EXPECT_FALSE(textEquals(Value(3), "3"));
  EXPECT_FALSE(textEquals(Value(), ""));
  EXPECT_TRUE(textEquals(kAnswer["name"], "张三"));
  EXPECT_TRUE(textEquals(stringValueForKeySafely(kAnswer, "nothing"), ""));
  EXPECT_EQ(textOrEmpty(Value(3)), "");
  EXPECT_EQ(textOrEmpty(kAnswer["name"]), "张三");
}

// Length is counted in UTF-16 units, not bytes or characters: each Chinese character counts 1 and
// the emoji, a surrogate pair, counts 2.
TEST(ReadingRules, TextLengthCountsUtf16Units) {
  EXPECT_EQ(textLengthOf(Value("abc")), 3u);
  EXPECT_EQ(textLengthOf(Value("张三")), 2u);
  EXPECT_EQ(textLengthOf(Value("😀")), 2u);
  EXPECT_EQ(textLengthOf(Value("")), 0u);
}

}  // namespace
