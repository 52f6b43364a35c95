/*
 * Tests the static helpers of VRSocialUtility: request signing, percent-escaping, Base64, query
 * and address parsing, expiry dates, device identity, reachability, image checks and error text.
 * Most tests run a table of cases and print the failing input with each expectation. Some helpers
 * read global overrides for the machine name and the reachability flags. The tests that set those
 * overrides clear them again before they end, so later tests see the real values.
 */
#include <gtest/gtest.h>

#include "SocialTestSupport.h"
#include "kit/graphics/ImageCodec.h"
#include "kit/security/Base64.h"
#include "kit/security/Digest.h"

using social::Params;
using social::VRSocialUtility;

// Keys are sorted without regard to case and written as key=value with no separator, then the
// secret is appended and the whole is MD5-hashed to 32 lowercase hex digits. For example, b=2, A=1
// and a numeric n give "A=1b=2s3cret". Non-text values such as numbers and bytes are left out, and
// values are not escaped. Keys that differ only in case still come out in a fixed order: B before
// b.
TEST(VRSocialUtility, SignatureSortsKeysWithoutCaseSkipsNonTextsAndAppendsTheSecret) {
  struct Case {
    Params params;
    std::string secret;
    std::string hashedText;
  };
  Params withNumber{{"b", "2"}, {"A", "1"}};
  withNumber.set("n", 5.0);
  Params withData{{"c", "3"}, {"b", "x y&z"}};
  withData.set("pic", kit::Bytes{1, 2, 3});
  const std::vector<Case> cases = {
      {withNumber, "s3cret", "A=1b=2s3cret"},
      {Params{{"c", "3"}, {"b", "2"}, {"A", "1"}}, "", "A=1b=2c=3"},
      {withData, "k", "b=x y&zc=3k"},
      {Params{{"b", "1"}, {"B", "2"}}, "", "B=2b=1"},
      {Params{}, "only", "only"},
  };
  for (const auto& c : cases) {
    const std::string sig = VRSocialUtility::generateSig(c.params, c.secret);
    EXPECT_EQ(sig, kit::md5Hex(c.hashedText)) << c.hashedText;
    EXPECT_EQ(sig.size(), 32u);
    EXPECT_EQ(sig.find_first_not_of("0123456789abcdef"), std::string::npos);
  }
  // An empty input still hashes to a full 32-digit digest rather than an empty string.
  EXPECT_EQ(VRSocialUtility::md5HexDigest("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(VRSocialUtility::md5HexDigest(""), "d41d8cd98f00b204e9800998ecf8427e");
}

// Only letters, digits and !$'()*-._~ pass through unchanged. Every other byte of the UTF-8 text
// becomes %XX in uppercase hex, so "é" becomes two escapes and "中" becomes three.
TEST(VRSocialUtility, FormEscapingLeavesOnlyUnreservedCharacters) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a b&c=d/é", "a%20b%26c%3Dd%2F%C3%A9"},
      {"!$'()*-._~", "!$'()*-._~"},
      {"+,:;?@#%", "%2B%2C%3A%3B%3F%40%23%25"},
      {"中", "%E4%B8%AD"},
      {"AZaz09", "AZaz09"},
      {"", ""},
      {"\"<>\\^`{|}", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {std::string("\n\t", 2), "%0A%09"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(VRSocialUtility::encodeString(input), expected) << input;
}

// Empty data gives no string at all rather than "". Every other case must also agree with the
// kit's own encoder.
TEST(VRSocialUtility, Base64MatchesTheStandardAndGivesNothingForEmptyData) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"", std::nullopt},   {"f", "Zg=="},         {"fo", "Zm8="},   {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      {"\xff\xfe\xfd", "//79"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(VRSocialUtility::stringByEncodingData(kit::toBytes(input)), expected) << input;
    if (expected) {
      EXPECT_EQ(*expected, kit::base64Encode(input));
    }
  }
  // Unpadded output and the low-level encoder's refusals.
  const kit::Bytes two = kit::toBytes("fo");
  // With padding turned off, 2 input bytes give 3 characters and no trailing "=".
  auto unpadded = VRSocialUtility::baseEncode(two.data(), two.size(), VRSocialUtility::kStandardBase64Charset, false);
  ASSERT_TRUE(unpadded);
  EXPECT_EQ(kit::toString(*unpadded), "Zm8");
  std::uint8_t buffer[8];
  // The buffer form returns the number of bytes it wrote, or 0 when it refuses. Two bytes with
  // padding need 4 bytes of room, so capacities of 0 and 3 are refused, as are a null input and a
  // charset too short to be an alphabet.
  EXPECT_EQ(VRSocialUtility::baseEncode(two.data(), 2, buffer, 0, VRSocialUtility::kStandardBase64Charset, true), 0u);
  EXPECT_EQ(VRSocialUtility::baseEncode(two.data(), 2, buffer, 3, VRSocialUtility::kStandardBase64Charset, true), 0u);
  EXPECT_EQ(VRSocialUtility::baseEncode(nullptr, 2, buffer, 8, VRSocialUtility::kStandardBase64Charset, true), 0u);
  EXPECT_EQ(VRSocialUtility::baseEncode(two.data(), 2, buffer, 8, "short", true), 0u);
  EXPECT_EQ(VRSocialUtility::baseEncode(two.data(), 2, buffer, 8, VRSocialUtility::kStandardBase64Charset, true), 4u);
  // A large random input agrees with the kit's encoder.
  kit::Bytes big(100003);
  // The pattern i*131+7 is cut to its low byte. Because 100003 = 3*33334 + 1, the last group has
  // one byte and ends in "==".
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 131 + 7);
  EXPECT_EQ(VRSocialUtility::stringByEncodingData(big), kit::base64Encode(big));
}

TEST(VRSocialUtility, QueryParsingKeepsWellFormedPairsOnly) {
  // "bad" has no "=" and "k=a=b" has two, so both pairs are dropped; only the values are
  // percent-decoded.
  const auto parsed = VRSocialUtility::parseURLParams("access_token=x%20y&expires_in=3600&bad&k=a=b");
  EXPECT_EQ(parsed, (std::map<std::string, std::string>{{"access_token", "x y"}, {"expires_in", "3600"}}));

  struct Case {
    std::string query;
    std::map<std::string, std::string> expected;
  };
  // When a key repeats, the last value wins. A pair is dropped if its value holds a bad or
  // truncated escape or decodes to bytes that are not UTF-8. An empty segment from "&&" is
  // skipped, but "=2" keeps an empty key.
  const std::vector<Case> cases = {
      {"", {}},
      {"a=1&a=2", {{"a", "2"}}},
      {"a=&b=%E4%B8%AD", {{"a", ""}, {"b", "中"}}},
      {"a=%zz&b=1", {{"b", "1"}}},       // a malformed escape drops its pair
      {"a=%4&b=%", {}},                  // truncated escapes
      {"a=%FF%FE&c=3", {{"c", "3"}}},    // bytes that are not text
      {"k%20y=v", {{"k%20y", "v"}}},     // keys stay as they are
      {"a=1&&=2", {{"", "2"}, {"a", "1"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(VRSocialUtility::parseURLParams(c.query), c.expected) << c.query;
}

// The value is found by searching for "name=" anywhere in the address, in the query or in the
// fragment alike. The search also matches inside a longer key such as "mycode=". A value whose
// escape does not decode gives no result.
TEST(VRSocialUtility, ValueOfAParameterAnywhereInAnAddress) {
  struct Case {
    std::string url;
    std::string name;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"https://x.example/cb?code=a%20b&state=1", "code", "a b"},
      {"https://x.example/cb#access_token=T&expires_in=60", "expires_in", "60"},
      {"https://x.example/cb?state=1", "code", std::nullopt},
      {"https://x.example/cb?mycode=1&code=2", "code", "1"},  // the first "code=" anywhere
      {"https://x.example/cb?code=", "code", ""},
      {"https://x.example/cb?code=%zz", "code", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(VRSocialUtility::getValueStringFromUrl(c.url, c.name), c.expected) << c.url;
}

// Pairs are joined in the order given, with values escaped and keys as given. They are separated
// from the base by "?" even when the base already holds one.
TEST(VRSocialUtility, AddressFromPairsInTheirOrder) {
  EXPECT_EQ(VRSocialUtility::generateURL("https://x.example/a", {{"b", "1 2"}, {"a", "x&y=z/"}}),
            "https://x.example/a?b=1%202&a=x%26y%3Dz%2F");
  EXPECT_EQ(VRSocialUtility::generateURL("https://x.example/a?q=1", {{"k", "中"}}),
            "https://x.example/a?q=1?k=%E4%B8%AD");
}

// The results are compared exactly against now plus the seconds, so the clock must not move
// between reading now and the calls.
TEST(VRSocialUtility, DatesFromSecondsFromNow) {
  testsupport::ManualTime time;
  const double now = kit::clock().timeIntervalSince1970();
  EXPECT_EQ(VRSocialUtility::getDateFromString(std::nullopt), std::nullopt);
  EXPECT_EQ(VRSocialUtility::getDateFromString("3600")->timeIntervalSince1970(), now + 3600);
  EXPECT_EQ(VRSocialUtility::getDateFromString("-5")->timeIntervalSince1970(), now - 5);
  // 0, and text that reads as no number, are the distant future.
  for (const char* never : {"0", "", "abc"}) {
    // "More than 1e9 seconds ahead" stands for the distant future here.
    EXPECT_GT(VRSocialUtility::getDateFromString(std::string(never))->timeIntervalSince1970(), now + 1e9) << never;
  }
}

TEST(VRSocialUtility, MacAddressIsTwelveUppercaseHexDigitsWhenThereIsOne) {
  const auto mac = VRSocialUtility::getMacAddress();
  // Some machines have no such interface, so the test is skipped rather than failed.
  if (!mac) GTEST_SKIP() << "no interface with a link-layer address here";
  ASSERT_EQ(mac->size(), 12u);
  for (char c : *mac) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << *mac;
}

// The machine identifier maps to a model name, and the density is looked up from the model name
// alone. Unknown identifiers map to "other", and both "other" and "Simulator" give 0.
TEST(VRSocialUtility, DeviceModelAndDensity) {
  struct Case {
    std::string machine, model;
    int ppi;
  };
  const std::vector<Case> cases = {
      {"x86_64", "Simulator", 0},   {"i386", "Simulator", 0},   {"iPhone2,1", "iPhone3GS", 163},
      {"iPhone3,1", "iPhone4", 326}, {"iPhone4,1", "iPhone4s", 326}, {"iPhone5,2", "iPhone5", 326},
      {"iPhone6,2", "iPhone5s", 326}, {"iPhone7,2", "other", 0},   {"iPod4,1", "iPodTouch4", 326},
      {"iPod5,1", "iPodTouch5", 326}, {"iPad2,4", "iPad2", 132},    {"iPad2,5", "iPadmini", 163},
      {"iPad3,4", "iPad4", 264},      {"iPad3,1", "iPad3", 264},    {"iPad4,1", "iPad5", 264},
      {"iPad4,5", "iPadmini2", 326},  {"iPad4,3", "other", 0},      {"aarch64", "other", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VRSocialUtility::modelNameForMachine(c.machine), c.model) << c.machine;
    EXPECT_EQ(VRSocialUtility::ppiForModelName(c.model), c.ppi) << c.model;
  }
  // The override changes what getMachine and getDevicePpi report. Resetting it to nullopt restores
  // the real machine for later tests.
  VRSocialUtility::setHardwareMachine("iPhone6,2");
  EXPECT_EQ(VRSocialUtility::getMachine(), "iPhone5s");
  EXPECT_EQ(VRSocialUtility::getDevicePpi(), 326);
  VRSocialUtility::setHardwareMachine(std::nullopt);
}

// The flags count as reachable only when kReachable is set and kConnectionRequired is not;
// kTransientConnection does not matter.
TEST(VRSocialUtility, NetworkTestFollowsTheReachabilityFlags) {
  using kit::Reachability;
  const std::vector<std::pair<std::optional<uint32_t>, bool>> cases = {
      {std::nullopt, false},
      {0u, false},
      {Reachability::kReachable, true},
      {Reachability::kReachable | Reachability::kTransientConnection, true},
      {Reachability::kReachable | Reachability::kConnectionRequired, false},
  };
  for (const auto& [flags, reachable] : cases) {
    // The outer optional switches the override on, and an empty inner value means no flags could
    // be read. Passing an empty outer value, as at the end, removes the override.
    Reachability::forceFlags(std::optional<std::optional<uint32_t>>(flags));
    EXPECT_EQ(VRSocialUtility::isExistenceNetwork(), reachable);
  }
  Reachability::forceFlags(std::nullopt);
}

TEST(VRSocialUtility, ImagesGifTestAndStretching) {
  const kit::Image red = kit::Image::filled(kit::Color::rgba(1, 0, 0), kit::Size{40, 10}, 2.0);
  // Detection looks only at the leading "GIF87a" or "GIF89a" bytes. Data shorter than six bytes,
  // even "GIF", is not a GIF, and neither is empty data.
  EXPECT_FALSE(VRSocialUtility::isGifImage(kit::encodePng(red)));
  EXPECT_FALSE(VRSocialUtility::isGifImage(kit::encodeJpeg(red, 0.8)));
  EXPECT_TRUE(VRSocialUtility::isGifImage(kit::toBytes("GIF89a....")));
  EXPECT_TRUE(VRSocialUtility::isGifImage(kit::toBytes("GIF87a")));
  EXPECT_FALSE(VRSocialUtility::isGifImage(kit::toBytes("GIF")));
  EXPECT_FALSE(VRSocialUtility::isGifImage({}));

  // The target size is taken in pixels at scale 1 and the aspect ratio is not kept. A 40x10 image
  // at scale 2 becomes exactly 25x30 pixels.
  const kit::Image stretched = VRSocialUtility::imageWithImageSimple(red, kit::Size{25, 30});
  EXPECT_EQ(stretched.pixelWidth(), 25);
  EXPECT_EQ(stretched.pixelHeight(), 30);
  EXPECT_EQ(stretched.scale(), 1.0);

  // An empty name, an unknown bundle, and a name that climbs out of the bundle with ".." all give
  // no image.
  EXPECT_FALSE(VRSocialUtility::getSourceImage("", "OrbitraSource.bundle"));
  EXPECT_FALSE(VRSocialUtility::getSourceImage("x.png", "NoSuch.bundle"));
  EXPECT_FALSE(VRSocialUtility::getSourceImage("../Info.json", "images"));
}

TEST(VRSocialUtility, ErrorAlertText) {
  // The message shows only the code and the description, on two lines; the error's domain "d" does
  // not appear.
  EXPECT_EQ(VRSocialUtility::errorAlertMessage(kit::Error{"d", 1002, "无效的content"}),
            "错误ID:1002\n错误信息:无效的content");
}
