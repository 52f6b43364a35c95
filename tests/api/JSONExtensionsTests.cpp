/*
 * Checks the JSON helpers that answers are read and written with. objectFromJSONString and
 * objectFromJSONData give no value for the refused texts below, which are anything but a single
 * object or array unless fragments are allowed, and fill a passed error with the reading domain
 * and code. JSONString and JSONData give no value for the unwritable values below and fill the
 * writing error. Nesting is read up to kJSONMaxDepth levels. Written text is compact with sorted
 * keys unless pretty printing is asked, and pretty text reads back to the same value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "api/JSONExtensions.h"

namespace {

using kestrova::JSONData;
using kestrova::JSONString;
using kestrova::objectFromJSONData;
using kestrova::objectFromJSONString;
using kit::Value;

TEST(JSONReading, ParsesDictionariesAndLists) {
  auto object =
      objectFromJSONString(R"({"ret":0,"ret_msg":"成功","list":[1,2.5,null,true],"nested":{"a":"b"}})");
  ASSERT_TRUE(object);
  EXPECT_EQ((*object)["ret"], 0);
  EXPECT_EQ((*object)["ret_msg"], "成功");
  EXPECT_EQ((*object)["list"], Value::parse("[1,2.5,null,true]"));
  EXPECT_EQ((*object)["nested"]["a"], "b");

  auto list = objectFromJSONData(kit::toBytes("\xEF\xBB\xBF [\"x\"] "));  // byte-order mark and spaces
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, Value::parse(R"(["x"])"));
}

struct RefusedCase {
  const char* name;
  std::string text;
};

class JSONReadingRefuses : public testing::TestWithParam<RefusedCase> {};

// Each refused text gives no value and fills the error with the reading domain, the reading code
// and a non-empty description; the same text given as bytes is refused too.
TEST_P(JSONReadingRefuses, GivesNothingAndSaysWhy) {
  kit::Error error;
  EXPECT_EQ(objectFromJSONString(GetParam().text, 0, &error), std::nullopt);
  EXPECT_EQ(error.domain, kestrova::kJSONReadingErrorDomain);
  EXPECT_EQ(error.code, kestrova::kJSONReadingErrorCode);
  EXPECT_FALSE(error.localizedDescription.empty());
  // Without an error to fill, the same answer.
  EXPECT_EQ(objectFromJSONString(GetParam().text), std::nullopt);
  EXPECT_EQ(objectFromJSONData(kit::toBytes(GetParam().text)), std::nullopt);
}

// The refused inputs are empty text, HTML, text cut off or followed by more text, single quotes,
// invalid UTF-8 inside a string, lone scalars without the fragments flag, and nesting too deep,
// either 600 balanced brackets or 60000 unclosed braces. The last lambda names each case in the
// test output.
INSTANTIATE_TEST_SUITE_P(
    Cases, JSONReadingRefuses,
    testing::Values(RefusedCase{"Empty", ""}, RefusedCase{"NotJson", "<html>502</html>"},
                    RefusedCase{"Truncated", R"({"ret":0,)"},
                    RefusedCase{"TrailingGarbage", R"({"ret":0} x)"},
                    RefusedCase{"SingleQuotes", "{'ret':0}"},
                    RefusedCase{"BadUtf8InString", "[\"\xC3\x28\"]"}, RefusedCase{"LoneString", "\"text\""},
                    RefusedCase{"LoneNumber", "42"}, RefusedCase{"LoneNull", "null"},
                    RefusedCase{"TooDeep", std::string(600, '[') + std::string(600, ']')},
                    RefusedCase{"SixtyThousandDeep", std::string(60000, '{')}),
    [](const auto& info) { return info.param.name; });

TEST(JSONReading, FragmentsOnlyWhenAllowed) {
  // With kJSONReadingAllowFragments a lone number, text or null reads as that Value;
  // kJSONReadingMutableContainers leaves the result as it would be without flags.
  EXPECT_EQ(objectFromJSONString("42", kestrova::kJSONReadingAllowFragments), Value(42));
  EXPECT_EQ(objectFromJSONString("\"text\"", kestrova::kJSONReadingAllowFragments), Value("text"));
  EXPECT_EQ(objectFromJSONString("null", kestrova::kJSONReadingAllowFragments), Value());
  EXPECT_EQ(objectFromJSONString("[1]", kestrova::kJSONReadingMutableContainers), Value::parse("[1]"));
}

TEST(JSONReading, DeepButAllowedNestingParses) {
  const std::string text =
      std::string(kestrova::kJSONMaxDepth, '[') + std::string(kestrova::kJSONMaxDepth, ']');
  // Exactly kJSONMaxDepth levels still read, so the 600-level refused case lies past the limit.
  EXPECT_TRUE(objectFromJSONString(text));
  // Brackets inside strings are not nesting.
  EXPECT_TRUE(objectFromJSONString("[\"" + std::string(1000, '[') + "\\\"\"]"));
}

TEST(JSONWriting, CompactAndPrettyRoundTrip) {
  const Value object = Value::parse(R"({"b":[1,2],"a":"北京/上海","c":null,"d":1.5})");
  // Keys come out sorted with no spaces, the slash is not escaped and non-ASCII text stays as it
  // is.
  EXPECT_EQ(JSONString(object), R"({"a":"北京/上海","b":[1,2],"c":null,"d":1.5})");
  auto pretty = JSONString(object, kestrova::kJSONWritingPrettyPrinted);
  ASSERT_TRUE(pretty);
  // Pretty output puts each key on its own line, indented by two spaces, with a space after the
  // colon.
  EXPECT_NE(pretty->find("\n  \"a\": "), std::string::npos) << *pretty;
  EXPECT_EQ(objectFromJSONString(*pretty), object);
  auto data = JSONData(Value::array({1, "x"}));
  ASSERT_TRUE(data);
  EXPECT_EQ(kit::toString(*data), R"([1,"x"])");
}

struct UnwritableCase {
  const char* name;
  Value value;
  const char* reasonPart;
};

class JSONWritingRefuses : public testing::TestWithParam<UnwritableCase> {};

// Each unwritable value gives no value, the writing domain, code 0 and a description naming the
// reason; JSONData, even pretty printed, fills an equal error.
TEST_P(JSONWritingRefuses, GivesNothingWithTheErrorFilled) {
  const auto& c = GetParam();
  kit::Error error;
  EXPECT_EQ(JSONString(c.value, 0, &error), std::nullopt);
  EXPECT_EQ(error.domain, kestrova::kJSONWritingErrorDomain);
  EXPECT_EQ(error.code, 0);
  EXPECT_NE(error.localizedDescription.find(c.reasonPart), std::string::npos) << error.localizedDescription;
  kit::Error dataError;
  EXPECT_EQ(JSONData(c.value, kestrova::kJSONWritingPrettyPrinted, &dataError), std::nullopt);
  EXPECT_EQ(dataError, error);
  EXPECT_EQ(JSONString(c.value), std::nullopt);  // no error asked for: still no throw
}

// Buries the value two containers deep, so the refusal is checked below the top level and not only
// at it.
Value nested(Value inner) { return Value{{"outer", Value::array({1, Value{{"inner", std::move(inner)}}})}}; }

// The refused values are NaN, infinity, invalid UTF-8 in a text or in a key, binary data, and a
// lone text at the top level.
INSTANTIATE_TEST_SUITE_P(
    Cases, JSONWritingRefuses,
    testing::Values(UnwritableCase{"NaN", nested(std::nan("")), "NaN"},
                    UnwritableCase{"Infinity", nested(std::numeric_limits<double>::infinity()), "infinite"},
                    UnwritableCase{"BadUtf8Text", nested("\xFF\xFE"), "UTF-8"},
                    UnwritableCase{"BadUtf8Key", Value{{"\xC0", 1}}, "UTF-8"},
                    UnwritableCase{"Binary", nested(Value::binary({1, 2})), "binary"},
                    UnwritableCase{"TopLevelScalar", Value("text"), "top-level"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
