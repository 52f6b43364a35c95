/*
 * Checks the Base64 encoder and decoder against RFC 4648 vectors, CRLF wrapping every 64
 * characters, lenient decoding and random round trips of 0 to 199 bytes. The decoder skips
 * characters outside the alphabet and tolerates missing padding, but refuses input whose leftover
 * bits cannot make a whole byte. Each table-driven test wraps its cases in SCOPED_TRACE so a
 * failure names its input.
 */
#include <gtest/gtest.h>

#include "kit/security/Base64.h"
#include "kit/security/Random.h"

namespace {

TEST(Base64, Rfc4648Vectors) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : cases) {
    SCOPED_TRACE(plain);
    // Each vector is encoded through both the string and the byte overload, which must agree.
    EXPECT_EQ(kit::base64Encode(plain), encoded);
    EXPECT_EQ(kit::base64Encode(kit::toBytes(plain)), encoded);
    EXPECT_EQ(kit::base64Decode(encoded), kit::toBytes(plain));
  }
  // The last two characters of the alphabet.
  EXPECT_EQ(kit::base64Encode(kit::Bytes{0xfb, 0xff, 0xbf}), "+/+/");
}

TEST(Base64, CrlfEvery64CharactersWhenMoreFollow) {
  struct Case {
    std::size_t bytes;
    std::vector<std::size_t> lineLengths;
  };
  const std::vector<Case> cases = {
      {48, {64}},     // exactly one full line: no break at the end
      {49, {64, 4}},  // one more group starts a second line
      {96, {64, 64}},
      {100, {64, 64, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const kit::Bytes data(c.bytes, 0x5a);
    const std::string wrapped = kit::base64Encode(data, kit::Base64Lines::crlfEvery64);
    std::vector<std::size_t> lengths;
    std::size_t start = 0;
    // Splits the output at each CRLF and records every line's length. The text after the last
    // break is pushed after the loop, so an unwrapped output yields a single length.
    for (std::size_t pos; (pos = wrapped.find("\r\n", start)) != std::string::npos; start = pos + 2) {
      lengths.push_back(pos - start);
    }
    lengths.push_back(wrapped.size() - start);
    EXPECT_EQ(lengths, c.lineLengths);
    // The output never ends in a line break. For example, 48 bytes make exactly 64 characters and
    // stop without CRLF.
    EXPECT_EQ(wrapped.find('\n', wrapped.size() - 1), std::string::npos);
    EXPECT_EQ(kit::base64Decode(wrapped), data);
  }
  // An authorization text of "Application:" and a 40-character key breaks after the 64th character.
  const std::string header =
      kit::base64Encode("Application:" + std::string(40, 'k'), kit::Base64Lines::crlfEvery64);
  // 12 + 40 = 52 bytes encode to (52+2)/3*4 = 72 characters, so a break falls after the 64th. With
  // 24 key characters, 36 bytes make exactly 48 characters and no break.
  EXPECT_EQ(header.find("\r\n"), 64u);
  EXPECT_EQ(
      kit::base64Encode("Application:" + std::string(24, 'k'), kit::Base64Lines::crlfEvery64).find('\r'),
      std::string::npos);
}

TEST(Base64, LenientDecoding) {
  struct Case {
    std::string text;
    std::optional<std::string> plain;
  };
  const std::vector<Case> cases = {
      {"Zm9vYmFy", "foobar"},
      {"Zm9v\r\nYmFy\n", "foobar"},  // line breaks
      {"  Zm9v YmFy\t", "foobar"},   // spaces and tabs
      {"Zm9vYg", "foob"},            // padding missing
      {"Zm9vYg=", "foob"},           // padding short
      {"Zm9v*Yg==", "foob"},         // a stray character
      {"Zm9v-_YmFy", "foobar"},      // URL-safe characters are outside the alphabet and skipped
      {"", ""},
      {"====", ""},
      {"Z", std::nullopt},  // six bits cannot make a byte
      {"Zm9vY", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto decoded = kit::base64Decode(c.text);
    if (c.plain) {
      ASSERT_TRUE(decoded.has_value());
      EXPECT_EQ(kit::toString(*decoded), *c.plain);
    } else {
      EXPECT_FALSE(decoded.has_value());
    }
  }
}

TEST(Base64, RoundTripsEveryLength) {
  for (std::size_t n = 0; n < 200; ++n) {
    auto data = kit::randomBytes(n);
    ASSERT_TRUE(data);
    const std::string plain = kit::base64Encode(*data);
    // Padded length: n = 4 gives (4+2)/3*4 = 8 characters, the last two '='.
    EXPECT_EQ(plain.size(), (n + 2) / 3 * 4);
    EXPECT_EQ(kit::base64Decode(plain), data) << n;

    std::string wrapped = kit::base64Encode(*data, kit::Base64Lines::crlfEvery64);
    EXPECT_EQ(kit::base64Decode(wrapped), data) << n;
    // With CR and LF removed, the wrapped form must equal the plain encoding, so wrapping only
    // inserts breaks.
    std::erase(wrapped, '\r');
    std::erase(wrapped, '\n');
    EXPECT_EQ(wrapped, plain);
  }
}

}  // namespace
