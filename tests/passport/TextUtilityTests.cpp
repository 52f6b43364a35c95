/*
 * Known-answer tests for the passport text helpers: form and query escaping, query strings built
 * from dictionaries, MD5, reversal, UUID shape and uniqueness, and conversions between JSON text,
 * data and objects.
 */
#include <gtest/gtest.h>

#include <set>

#include "kit/foundation/Regex.h"
#include "passport/KORUJSONUtility.h"
#include "passport/KORUQueryUtility.h"
#include "passport/KORUStrings.h"

using namespace koru;

// urlencode and urlEncode must agree. Space becomes +, unreserved characters stay, and every other
// byte becomes a percent escape of its UTF-8 bytes. Decoding each output must give the input back.
TEST(PassportText, FormEncodingKnownAnswers) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a b/\xC3\xA9", "a+b%2F%C3%A9"},
      {"A-z_0.9~", "A-z_0.9~"},
      {"x&y=z+1", "x%26y%3Dz%2B1"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(urlencode(c.in), c.out) << c.in;
    EXPECT_EQ(urlEncode(c.in), c.out) << c.in;
    EXPECT_EQ(stringByDecodingURLFormat(c.out), c.in) << c.out;
  }
  EXPECT_EQ(stringByDecodingURLFormat("100%"), "100%");  // a broken escape stays
}

TEST(PassportText, QueryEncodingEscapesReservedCharacters) {
  // URLEncoding escapes every listed reserved character, writes space as %20 and keeps ~.
  EXPECT_EQ(KORUQueryUtility::URLEncoding("a b!*'();:@&=+$,/?%#[]~"),
            "a%20b%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D~");
  // addressEscaping keeps &, =, + and / but escapes space and non-ASCII bytes.
  EXPECT_EQ(KORUQueryUtility::addressEscaping("a b&c=d+e/\xE4\xB8\xAD"), "a%20b&c=d+e/%E4%B8%AD");
}

TEST(PassportText, QueryStringSkipsValuesThatAreNotText) {
  kit::Value dictionary = {{"op_key", "open page"}, {"op_val", 12}, {"module", "op"}};
  // op_val is a number and is left out; the other keys come out sorted, with their values escaped.
  EXPECT_EQ(KORUQueryUtility::queryStringFromDictionary(dictionary), "module=op&op_key=open%20page");
}

TEST(PassportText, Md5ReverseAndUuid) {
  EXPECT_EQ(md5Encrypt(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(md5Encrypt("abc"), "900150983cd24fb0d6963f7d28e17f72");
  // A string with an embedded NUL hashes the same as abc, so hashing stops at the first NUL.
  EXPECT_EQ(md5Encrypt(std::string("abc\0def", 7)), md5Encrypt("abc"));
  EXPECT_EQ(reverse("abc"), "cba");
  EXPECT_EQ(reverse(""), "");
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    auto id = uuid();
    // An uppercase version 4 UUID whose variant digit is 8, 9, A or B.
    EXPECT_TRUE(
        kit::regexMatchesWhole("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}", id))
        << id;
    seen.insert(id);
  }
  // Twenty calls give twenty distinct ids.
  EXPECT_EQ(seen.size(), 20u);
}

TEST(PassportText, JsonConversions) {
  EXPECT_FALSE(KORUJSONUtility::objectFromJSONString(""));
  EXPECT_FALSE(KORUJSONUtility::objectFromJSONString("{broken"));
  EXPECT_FALSE(KORUJSONUtility::objectFromJSONString("12"));  // not an object or a list
  auto object = KORUJSONUtility::objectFromJSONString(R"({"uid":12,"list":[1,2]})");
  ASSERT_TRUE(object);
  EXPECT_EQ((*object)["uid"], 12);
  EXPECT_EQ(KORUJSONUtility::stringFromJSONObject(kit::Value("plain text")), "plain text");
  // Keys come out sorted, with no spaces.
  EXPECT_EQ(KORUJSONUtility::stringFromJSONObject(*object), R"({"list":[1,2],"uid":12})");
  EXPECT_FALSE(KORUJSONUtility::stringFromJSONObject(kit::Value()));
  // A null value and a string that is not valid UTF-8 both fail to serialize.
  EXPECT_FALSE(KORUJSONUtility::stringFromJSONObject(kit::Value{{"bad", std::string("\xFF")}}));
  auto data = KORUJSONUtility::dataFromJSONObject(*object);
  ASSERT_TRUE(data);
  EXPECT_EQ(KORUJSONUtility::objectFromJSONData(*data), object);
  EXPECT_EQ(KORUJSONUtility::stringFromJSONData(KORUJSONUtility::dataFromJSONString("[1]")), "[1]");
}
