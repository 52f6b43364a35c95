// The shared reader of outside JSON and its number readings, as a careless or hostile server
// would feed them.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "kit/foundation/Json.h"

namespace {

using kit::Value;

// The 64-bit and 32-bit limits are what the saturating readers below must return for values out of
// range.
constexpr auto kMax64 = std::numeric_limits<std::int64_t>::max();
constexpr auto kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr auto kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr auto kMin32 = std::numeric_limits<std::int32_t>::min();

// Builds depth opening brackets, then inner, then depth closing brackets; for example, nested(3,
// '[', ']') gives "[[[]]]".
std::string nested(std::size_t depth, char open, char close, const std::string& inner = "") {
  return std::string(depth, open) + inner + std::string(depth, close);
}

// At 60000 levels, arrays and objects must both be refused with a reason about depth, and so must
// the object-only and array-only readers.
TEST(JsonReader, RefusesDeepNestingQuicklyAndKeepsAllowedDepth) {
  for (const auto& [open, close] : {std::pair{'[', ']'}, std::pair{'{', '}'}}) {
    std::string deep;
    if (open == '[') {
      deep = nested(60000, '[', ']');
    } else {
      // Every object level needs a key, so each level adds {"a": and the innermost value is 1,
      // followed by 60000 closing braces.
      for (int i = 0; i < 60000; ++i) deep += "{\"a\":";
      deep += "1" + std::string(60000, '}');
    }
    std::string reason;
    // The third argument receives the reason for the refusal, and it must mention "deep".
    EXPECT_FALSE(kit::parseJson(deep, false, &reason).has_value());
    EXPECT_NE(reason.find("deep"), std::string::npos) << reason;
    EXPECT_FALSE(kit::parseJsonObject(deep).has_value());
    EXPECT_FALSE(kit::parseJsonArray(deep).has_value());
    // Unclosed: the reader stops counting, not the stack.
    EXPECT_FALSE(kit::parseJson(std::string(200000, open)).has_value());
  }
  // Exactly kJsonMaxDepth levels are accepted and valueNestsTooDeep agrees, while one level more
  // is refused, so the limit itself is allowed.
  const auto allowed = kit::parseJson(nested(kit::kJsonMaxDepth, '[', ']'));
  ASSERT_TRUE(allowed.has_value());
  EXPECT_FALSE(kit::valueNestsTooDeep(*allowed));
  EXPECT_FALSE(kit::parseJson(nested(kit::kJsonMaxDepth + 1, '[', ']')).has_value());
  // Brackets inside strings, escaped quotes included, are not nesting.
  EXPECT_TRUE(kit::parseJson("[\"" + std::string(5000, '[') + "\\\"{\"]").has_value());
}

TEST(JsonReader, TopLevelAndBrokenText) {
  // parseJsonObject accepts only an object at the top level and parseJsonArray only an array. A
  // few bytes before the array do not stop the array reader.
  EXPECT_EQ(kit::parseJsonObject(R"({"a":1})"), Value({{"a", 1}}));
  EXPECT_FALSE(kit::parseJsonObject("[1]").has_value());
  EXPECT_EQ(kit::parseJsonArray("\xEF\xBB\xBF[1]"), Value::parse("[1]"));
  EXPECT_FALSE(kit::parseJsonArray(R"({"a":1})").has_value());
  // By default each of these is refused: empty text, a lone scalar, text cut short, a trailing
  // comma, markup, a number too large for a double, and a bad byte sequence inside a string.
  for (const char* broken : {"", "42", "\"x\"", "null", "{\"a\":", "[1,]", "<html/>", "[1e999]", "[\"\xC3\x28\"]"}) {
    EXPECT_FALSE(kit::parseJson(broken).has_value()) << broken;
  }
  // With true as the second argument a scalar may stand at the top level, so "42", refused above,
  // now parses.
  EXPECT_EQ(kit::parseJson("42", true), Value(42));
  EXPECT_EQ(kit::parseJson(kit::toBytes(R"([true])")), Value::parse("[true]"));
}

// Text after a NUL byte must not be ignored: a complete object followed by a NUL and a second
// object has to be refused, not read as its first part.
TEST(JsonReader, TextWithANulInsideMustParseWhole) {
  using namespace std::string_literals;
  // The NUL comes between two objects, at the end, inside a string, and inside an array; the
  // byte-buffer reader must refuse each of them too.
  for (const std::string& text : {R"({"ret":"0"})"s + '\0' + R"({"ret":"5"})", R"({"ret":"0"})"s + '\0',
                                  R"({"ret":")"s + '\0' + R"("})", R"([1,)"s + '\0' + "2]"}) {
    std::string reason;
    EXPECT_FALSE(kit::parseJson(text, false, &reason).has_value()) << reason;
    EXPECT_FALSE(kit::parseJsonObject(kit::toBytes(text)).has_value());
  }
  // An escaped NUL inside a string is JSON.
  EXPECT_EQ(kit::parseJsonObject(R"({"a":"x\u0000y"})"), Value({{"a", "x"s + '\0' + "y"}}));
}

TEST(JsonReader, ValueDepthIsMeasuredWithoutRecursion) {
  Value deep = Value::array();
  // Each round wraps the previous value in a new array, giving 100000 levels. valueNestsTooDeep
  // has to measure that depth without recursing.
  for (int i = 0; i < 100000; ++i) deep = Value::array({std::move(deep)});
  EXPECT_TRUE(kit::valueNestsTooDeep(deep));
  EXPECT_FALSE(kit::valueNestsTooDeep(Value({{"a", {1, 2, {{"b", 3}}}}})));
}

// For each value, integer and int32 are the saturating readings. exact is nullopt unless the value
// is a whole number that fits in 64 bits.
struct NumberCase {
  const char* name;
  Value value;
  std::int64_t integer;
  std::int32_t int32;
  std::optional<std::int64_t> exact;
};

class JsonNumbers : public testing::TestWithParam<NumberCase> {};

TEST_P(JsonNumbers, SaturateAndReadStrictly) {
  const auto& c = GetParam();
  EXPECT_EQ(kit::integerOf(c.value), c.integer);
  EXPECT_EQ(kit::int32Of(c.value), c.int32);
  EXPECT_EQ(kit::exactIntegerOf(c.value), c.exact);
}

// 2040-01-01 00:00:00 UTC in seconds: past the 32-bit limit.
constexpr std::int64_t k2040 = 2208988800;

// Worked rows: 0.5 truncates to 0 but has no exact value. 1e19 is above the int64 maximum, so it
// reads as kMax64 and kMax32. k2040 fits in 64 bits exactly but reads as kMax32 in 32 bits. "0abc"
// reads its leading 0 but is not exact, and true reads 1 but is not exact.
INSTANTIATE_TEST_SUITE_P(
    Table, JsonNumbers,
    testing::Values(NumberCase{"Zero", 0, 0, 0, 0}, NumberCase{"MinusOne", -1, -1, -1, -1},
                    NumberCase{"Half", 0.5, 0, 0, std::nullopt},
                    NumberCase{"MinusHalf", -0.5, 0, 0, std::nullopt},
                    NumberCase{"WholeDouble", 110000.0, 110000, 110000, 110000},
                    NumberCase{"OneE19", 1e19, kMax64, kMax32, std::nullopt},
                    NumberCase{"MinusOneE19", -1e19, kMin64, kMin32, std::nullopt},
                    NumberCase{"OneE300", 1e300, kMax64, kMax32, std::nullopt},
                    NumberCase{"MinusOneE300", -1e300, kMin64, kMin32, std::nullopt},
                    NumberCase{"TwoTo63", 9223372036854775808.0, kMax64, kMax32, std::nullopt},
                    NumberCase{"HugeUnsigned", Value(std::uint64_t{18446744073709551615u}), kMax64, kMax32,
                               std::nullopt},
                    NumberCase{"Year2040", Value(k2040), k2040, kMax32, k2040},
                    NumberCase{"Year2040Double", Value(static_cast<double>(k2040)), k2040, kMax32, k2040},
                    NumberCase{"Year2040Text", Value("2208988800"), k2040, kMax32, k2040},
                    NumberCase{"TextZero", Value(" 0 "), 0, 0, 0},
                    NumberCase{"TextMinusOne", Value("-1"), -1, -1, -1},
                    NumberCase{"TextLeadingNumber", Value("0abc"), 0, 0, std::nullopt},
                    NumberCase{"TextHex", Value("0x1"), 0, 0, std::nullopt},
                    NumberCase{"TextError", Value("E401"), 0, 0, std::nullopt},
                    NumberCase{"TextEmpty", Value(""), 0, 0, std::nullopt},
                    NumberCase{"TextDash", Value("-"), 0, 0, std::nullopt},
                    NumberCase{"TextFraction", Value("0.5"), 0, 0, std::nullopt},
                    NumberCase{"TextTooBig", Value("99999999999999999999"), kMax64, kMax32, std::nullopt},
                    NumberCase{"TextMin", Value("-9223372036854775808"), kMin64, kMin32, kMin64},
                    NumberCase{"True", true, 1, 1, std::nullopt}, NumberCase{"Null", nullptr, 0, 0, std::nullopt},
                    NumberCase{"List", Value::array({1}), 0, 0, std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(JsonNumbers, SaturatedConversionsAndMembers) {
  // NaN reads as 0 and infinity clamps to the maximum. -2^63 is exactly the int64 minimum, so it
  // is returned as is.
  EXPECT_EQ(kit::saturatedInt64(std::nan("")), 0);
  EXPECT_EQ(kit::saturatedInt64(std::numeric_limits<double>::infinity()), kMax64);
  EXPECT_EQ(kit::saturatedInt64(-9223372036854775808.0), kMin64);
  EXPECT_EQ(kit::saturatedInt32(std::int64_t{k2040}), kMax32);
  EXPECT_EQ(kit::saturatedInt32(-1e300), kMin32);
  // memberOf returns nullptr for a value that is not an object, and a missing member reads as 0
  // and false. The text "12" reads as 12.0, and 1e300 reads as true.
  const Value object = {{"n", 1e300}, {"t", "12"}};
  EXPECT_EQ(kit::integerOf(kit::memberOf(object, "n")), kMax64);
  EXPECT_EQ(kit::integerOf(kit::memberOf(object, "missing")), 0);
  EXPECT_EQ(kit::memberOf(Value("text"), "n"), nullptr);
  EXPECT_DOUBLE_EQ(kit::doubleOf(kit::memberOf(object, "t")), 12.0);
  EXPECT_TRUE(kit::truthOf(kit::memberOf(object, "n")));
  EXPECT_FALSE(kit::truthOf(kit::memberOf(object, "missing")));
}

}  // namespace

// code is nullopt when the value must not count as a result code at all.
struct ResultCodeCase {
  const char* name;
  Value value;
  std::optional<std::int32_t> code;
};

class ResultCodes : public testing::TestWithParam<ResultCodeCase> {};

// Only a whole number that fits is a code; everything odd is no code at all, so it can never read as 0.
TEST_P(ResultCodes, OnlyWholeNumbersInRangeAreCodes) {
  const auto& c = GetParam();
  // resultCodeOr falls back to -7 exactly when resultCodeOf gives nullopt. No row expects -7, so a
  // wrong fallback would show.
  EXPECT_EQ(kit::resultCodeOf(c.value), c.code);
  EXPECT_EQ(kit::resultCodeOr(c.value, -7), c.code.value_or(-7));
  // Only string rows also go through resultCodeOfText, which must agree with the Value reader.
  if (c.value.is_string()) {
    EXPECT_EQ(kit::resultCodeOfText(c.value.get<std::string>()), c.code);
  }
}

// The text rules are stricter than integerOf: blanks, a plus sign and a leading zero are refused.
// 2^32 is outside int32 as a number or as text, while INT32_MIN as text is accepted. Booleans are
// not codes, even though integerOf reads true as 1.
INSTANTIATE_TEST_SUITE_P(
    Table, ResultCodes,
    testing::Values(
        ResultCodeCase{"Zero", 0, 0}, ResultCodeCase{"ZeroText", "0", 0},
        ResultCodeCase{"ZeroDouble", 0.0, 0}, ResultCodeCase{"Code", 110, 110},
        ResultCodeCase{"CodeText", "-4", -4}, ResultCodeCase{"Blanks", " -4 ", std::nullopt},
        ResultCodeCase{"Plus", "+4", std::nullopt}, ResultCodeCase{"LeadingZero", "00", std::nullopt},
        ResultCodeCase{"Minus", "-", std::nullopt}, ResultCodeCase{"Half", 0.5, std::nullopt},
        ResultCodeCase{"TwoTo32", 4294967296LL, std::nullopt},
        ResultCodeCase{"TwoTo32Text", "4294967296", std::nullopt},
        ResultCodeCase{"MinusTwoTo32", -4294967296LL, std::nullopt},
        ResultCodeCase{"MinusTwoTo32Text", "-4294967296", std::nullopt},
        ResultCodeCase{"Int32Max", 2147483647, 2147483647},
        ResultCodeCase{"Int32MinText", "-2147483648", INT32_MIN},
        ResultCodeCase{"Letters", "abc", std::nullopt}, ResultCodeCase{"Trailing", "0abc", std::nullopt},
        ResultCodeCase{"Empty", "", std::nullopt}, ResultCodeCase{"True", true, std::nullopt},
        ResultCodeCase{"False", false, std::nullopt}, ResultCodeCase{"Null", nullptr, std::nullopt},
        ResultCodeCase{"Object", Value::object(), std::nullopt}),
    [](const testing::TestParamInfo<ResultCodeCase>& info) { return std::string(info.param.name); });
