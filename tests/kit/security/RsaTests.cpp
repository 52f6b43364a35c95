/*
 * Checks the public-key side of RSA against private keys generated in the test. A key read from
 * hex, PEM or DER must encrypt data that the matching private key decrypts. Messages up to the
 * padding limit must be accepted, and malformed or unsound numbers refused. Key pairs come from
 * key() in TestKeys.h and are shared by every test here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "TestKeys.h"
#include "kit/security/Base64.h"
#include "kit/security/Rsa.h"

namespace {

using securitytest::key;

// Takes the string by value and returns the upper-cased copy. Each char goes through unsigned char
// because std::toupper is undefined for negative values other than EOF.
std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

TEST(RsaPublicKey, EncryptsWhatThePrivateKeyDecrypts) {
  auto& pair = key(0);
  ASSERT_TRUE(pair.ok());
  // The modulus as 512 upper-case hexadecimal digits and the exponent "010001", as a configured key comes.
  const std::string modulusHex = upper(pair.modulusHex());
  // 2048 bits are 256 bytes, each written as two hex digits: 512.
  ASSERT_EQ(modulusHex.size(), 512u);
  auto publicKey = kit::RsaPublicKey::fromHex(modulusHex, "010001");
  ASSERT_TRUE(publicKey);
  EXPECT_EQ(publicKey->size(), 256u);
  // 245 is the 256-byte block less the 11 bytes that PKCS#1 v1.5 padding needs.
  EXPECT_EQ(publicKey->maxPlainLength(), 245u);
  EXPECT_EQ(publicKey->exponent(), (kit::Bytes{0x01, 0x00, 0x01}));

  const auto sessionKey = kit::toBytes("aZ3kP9qLm2Xw7RtY5uVb8NcD4eFg6HjS");
  auto first = publicKey->encrypt(sessionKey);
  auto second = publicKey->encrypt(sessionKey);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->size(), 256u);
  // Base64 writes each 3 bytes as 4 characters: 256 bytes make 86 groups, the last one padded, so
  // 344 characters.
  EXPECT_EQ(kit::base64Encode(*first).size(), 344u);
  EXPECT_NE(*first, *second);  // fresh random padding every time
  EXPECT_EQ(pair.decrypt(*first), sessionKey);
  EXPECT_EQ(pair.decrypt(*second), sessionKey);
}

TEST(RsaPublicKey, PlainTextLimit) {
  // Slot 3 is made at 1024 bits on its first use; key() ignores the size for a slot that is
  // already made.
  auto& pair = key(3, 1024);
  ASSERT_TRUE(pair.ok());
  auto publicKey = kit::RsaPublicKey::fromHex(pair.modulusHex(), pair.exponentHex());
  ASSERT_TRUE(publicKey);
  // 1024 bits give a 128-byte block, so the longest message is 117 bytes and 118 is refused.
  ASSERT_EQ(publicKey->size(), 128u);
  const kit::Bytes longest(publicKey->maxPlainLength(), 'x');
  auto cipher = publicKey->encrypt(longest);
  ASSERT_TRUE(cipher);
  EXPECT_EQ(pair.decrypt(*cipher), longest);
  EXPECT_FALSE(publicKey->encrypt(kit::Bytes(publicKey->maxPlainLength() + 1, 'x')));
  // An empty text is a valid message too.
  auto empty = publicKey->encrypt({});
  ASSERT_TRUE(empty);
  EXPECT_EQ(pair.decrypt(*empty), kit::Bytes{});
}

TEST(RsaPublicKey, RefusesUnreadableOrUnsoundNumbers) {
  // Every case starts from a sound 2048-bit modulus and spoils one thing, so each refusal shows
  // that check alone. The even case swaps the last hex digit for 2, which makes the number even.
  const std::string modulusHex = key(0).modulusHex();
  struct Case {
    const char* name;
    std::string modulus;
    std::string exponent;
  };
  const std::vector<Case> cases = {
      {"empty modulus", "", "010001"},
      {"empty exponent", modulusHex, ""},
      {"not hexadecimal", "XYZ" + modulusHex.substr(3), "010001"},
      {"negative", "-" + modulusHex, "010001"},
      {"even modulus", modulusHex.substr(0, modulusHex.size() - 1) + "2", "010001"},
      {"tiny modulus", "C5", "03"},
      {"even exponent", modulusHex, "010000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(kit::RsaPublicKey::fromHex(c.modulus, c.exponent));
  }
}

TEST(RsaPublicKey, ParsesPemAndDerKeys) {
  auto& pair = key(0);
  ASSERT_TRUE(pair.ok());
  auto fromHex = kit::RsaPublicKey::fromHex(pair.modulusHex(), pair.exponentHex());
  auto fromPem = kit::RsaPublicKey::parse(pair.publicKeyPem());
  auto fromDer = kit::RsaPublicKey::parse(pair.publicKeyDer());
  ASSERT_TRUE(fromHex && fromPem && fromDer);
  EXPECT_EQ(fromPem->modulus(), fromHex->modulus());
  EXPECT_EQ(fromDer->modulus(), fromHex->modulus());
  EXPECT_EQ(fromDer->exponent(), fromHex->exponent());
  auto cipher = fromPem->encrypt(kit::toBytes("via pem"));
  ASSERT_TRUE(cipher);
  EXPECT_EQ(pair.decrypt(*cipher), kit::toBytes("via pem"));

  // A PEM frame whose body is not a key, and empty input, both parse to nothing.
  EXPECT_FALSE(
      kit::RsaPublicKey::parse(kit::toBytes("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n")));
  EXPECT_FALSE(kit::RsaPublicKey::parse({}));
}

}  // namespace
