/*
 * Checks the hashing helpers against fixed expected digests, feeding each text both as a string
 * and as bytes so the two paths must agree. It also covers upper-case hex output, UTF-8 text, HMAC
 * with short and over-long keys, and bytesFromHex, which gives nullopt rather than partial bytes
 * for malformed input.
 */
#include <gtest/gtest.h>

#include "kit/security/Digest.h"

namespace {

// One known-answer row: an input text and its expected lower-case hex digest under each of the
// three hashes.
struct DigestCase {
  std::string text;
  std::string md5;
  std::string sha1;
  std::string sha256;
};

TEST(Digest, KnownAnswers) {
  const std::vector<DigestCase> cases = {
      {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", "c12252ceda8be8994d5fa0290a47231c1d16aae3",
       "f7846f55cf23e14eebeab5b4e1550cad5b509e3348fbc4efa3a1413d393cb650"},
  };
  for (const auto& c : cases) {
    // Tags any failure with the input, since every row fails at the same source line.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(kit::md5Hex(c.text), c.md5);
    EXPECT_EQ(kit::sha1Hex(c.text), c.sha1);
    EXPECT_EQ(kit::sha256Hex(c.text), c.sha256);
    // Text and its bytes hash alike.
    EXPECT_EQ(kit::hexString(kit::md5(kit::toBytes(c.text))), c.md5);
    EXPECT_EQ(kit::hexString(kit::sha256(kit::toBytes(c.text))), c.sha256);
  }
}

TEST(Digest, UpperCaseHexAndUtf8Text) {
  // The second argument selects upper case; the digits match the lower-case "abc" row.
  EXPECT_EQ(kit::md5Hex("abc", true), "900150983CD24FB0D6963F7D28E17F72");
  // Text is hashed as its UTF-8 bytes: two Chinese characters are six bytes.
  const std::string chinese = "\xe4\xb8\xad\xe6\x96\x87";  // 中文
  EXPECT_EQ(kit::md5(chinese), kit::md5(kit::Bytes{0xe4, 0xb8, 0xad, 0xe6, 0x96, 0x87}));
  // Digest sizes are fixed whatever the input: 16, 20 and 32 bytes.
  EXPECT_EQ(kit::md5(chinese).size(), 16u);
  EXPECT_EQ(kit::sha1(chinese).size(), 20u);
  EXPECT_EQ(kit::sha256(chinese).size(), 32u);
}

TEST(Digest, HmacKnownAnswers) {
  // RFC 2202 and RFC 4231, test case 2.
  const auto key = kit::toBytes("Jefe");
  const auto data = kit::toBytes("what do ya want for nothing?");
  EXPECT_EQ(kit::hexString(kit::hmacSha1(key, data)), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
  EXPECT_EQ(kit::hexString(kit::hmacSha256(key, data)),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  // RFC 4231 test case 6: a key longer than the block is hashed first.
  const kit::Bytes longKey(131, 0xaa);
  EXPECT_EQ(kit::hexString(kit::hmacSha256(
                longKey, kit::toBytes("Test Using Larger Than Block-Size Key - Hash Key First"))),
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

TEST(Digest, BytesFromHex) {
  struct Case {
    std::string hex;
    std::optional<kit::Bytes> bytes;
  };
  // Odd length, non-hex digits, a prefix and spaces all give nullopt; digits decode in either
  // case, and empty input gives empty bytes.
  const std::vector<Case> cases = {
      {"", kit::Bytes{}},
      {"00ff10", kit::Bytes{0x00, 0xff, 0x10}},
      {"ABcd", kit::Bytes{0xab, 0xcd}},
      {"abc", std::nullopt},
      {"zz", std::nullopt},
      {"0x10", std::nullopt},
      {"12 34", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    EXPECT_EQ(kit::bytesFromHex(c.hex), c.bytes);
  }
  const auto digest = kit::sha256("round trip");
  // Upper-case hex of a 32-byte digest must decode back to the same bytes.
  EXPECT_EQ(kit::bytesFromHex(kit::hexString(digest, true)), digest);
}

}  // namespace
