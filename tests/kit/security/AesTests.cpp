#include <gtest/gtest.h>

#include "kit/security/Aes.h"
#include "kit/security/Digest.h"

namespace {

kit::Bytes hex(std::string_view text) { return kit::bytesFromHex(text).value(); }

// NIST SP 800-38A, F.2: CBC with the same IV and four plain-text blocks.
const kit::Bytes kIv = hex("000102030405060708090a0b0c0d0e0f");
const kit::Bytes kPlain =
    hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e5130c81c46a35ce411e5fbc1191a0a52eff69f"
        "2445df4f9b17"
        "ad2b417be66c3710");

TEST(Aes, CbcKnownAnswersWithoutPadding) {
  struct Case {
    const char* name;
    kit::Bytes key;
    kit::Bytes cipher;
  };
  const std::vector<Case> cases = {
      {"AES-128", hex("2b7e151628aed2a6abf7158809cf4f3c"),
       hex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b273bed6b8e3c1743b7116e69e222295163"
           "ff1caa1681"
           "fac09120eca307586e1a7")},
      {"AES-192", hex("8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b"),
       hex("4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a571b242012fb7ae07fa9baac3df102e00"
           "8b0e27988"
           "598881d920a9e64f5615cd")},
      {"AES-256", hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"),
       hex("f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d39f23369a9d9bacfa530e26304231461b"
           "2eb05e2c3"
           "9be9fcda6c19078c6a9d1b")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kit::aesCbcEncrypt(kPlain, c.key, kIv, kit::AesPadding::none), c.cipher);
    EXPECT_EQ(kit::aesCbcDecrypt(c.cipher, c.key, kIv, kit::AesPadding::none), kPlain);
  }
}

TEST(Aes, Pkcs7PaddingRoundTripsEveryLength) {
  const auto key = kit::sha256("a 256-bit key");
  const auto iv = kit::md5("an iv");
  for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 100u}) {
    SCOPED_TRACE(n);
    const kit::Bytes plain(n, static_cast<std::uint8_t>(n));
    auto cipher = kit::aesCbcEncrypt(plain, key, iv);
    ASSERT_TRUE(cipher);
    EXPECT_EQ(cipher->size(), (n / 16 + 1) * 16);  // always at least one byte of padding
    EXPECT_EQ(kit::aesCbcDecrypt(*cipher, key, iv), plain);
  }
  // The first block of the known-answer vector, padded: the padding adds a whole block of 0x10.
  const auto key128 = hex("2b7e151628aed2a6abf7158809cf4f3c");
  const kit::Bytes block(kPlain.begin(), kPlain.begin() + 16);
  auto cipher = kit::aesCbcEncrypt(block, key128, kIv);
  ASSERT_TRUE(cipher);
  EXPECT_EQ(kit::hexString(kit::Bytes(cipher->begin(), cipher->begin() + 16)),
            "7649abac8119b246cee98e9b12e9197d");
  kit::Bytes padded = block;
  padded.insert(padded.end(), 16, 0x10);
  EXPECT_EQ(kit::aesCbcDecrypt(*cipher, key128, kIv, kit::AesPadding::none), padded);
}

TEST(Aes, RefusesBadPadding) {
  const auto key = kit::md5("a 128-bit key");
  const auto iv = kit::Bytes(16, 0);
  // Plain final blocks whose last bytes are no valid PKCS#7 padding.
  const std::vector<kit::Bytes> lastBytes = {
      {0x00},              // padding length zero
      {0x11},              // longer than a block
      {0x02, 0x03, 0x03},  // says three bytes, but one of them differs
      {0x01, 0x02},        // says two bytes, the other is 0x01
  };
  for (const auto& tail : lastBytes) {
    SCOPED_TRACE(kit::hexString(tail));
    kit::Bytes plain(32 - tail.size(), 0x41);
    plain.insert(plain.end(), tail.begin(), tail.end());
    auto cipher = kit::aesCbcEncrypt(plain, key, iv, kit::AesPadding::none);
    ASSERT_TRUE(cipher);
    EXPECT_FALSE(kit::aesCbcDecrypt(*cipher, key, iv, kit::AesPadding::pkcs7));
    EXPECT_EQ(kit::aesCbcDecrypt(*cipher, key, iv, kit::AesPadding::none), plain);
  }
  // Decrypting with padding needs at least one whole block.
  EXPECT_FALSE(kit::aesCbcDecrypt({}, key, iv));
}

TEST(Aes, RefusesWrongSizes) {
  const auto key = kit::md5("k");
  const auto iv = kit::md5("iv");
  for (std::size_t keySize : {0u, 8u, 15u, 17u, 31u, 33u, 64u}) {
    SCOPED_TRACE(keySize);
    EXPECT_FALSE(kit::aesCbcEncrypt(kit::toBytes("data"), kit::Bytes(keySize, 1), iv));
    EXPECT_FALSE(kit::aesCbcDecrypt(kit::Bytes(16, 0), kit::Bytes(keySize, 1), iv, kit::AesPadding::none));
  }
  for (std::size_t ivSize : {0u, 15u, 17u, 32u}) {
    SCOPED_TRACE(ivSize);
    EXPECT_FALSE(kit::aesCbcEncrypt(kit::toBytes("data"), key, kit::Bytes(ivSize, 1)));
  }
  // Without padding the data must be whole blocks, both ways; no data at all is whole.
  for (std::size_t n : {1u, 15u, 17u, 31u}) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(kit::aesCbcEncrypt(kit::Bytes(n, 7), key, iv, kit::AesPadding::none));
    EXPECT_FALSE(kit::aesCbcDecrypt(kit::Bytes(n, 7), key, iv, kit::AesPadding::none));
  }
  EXPECT_EQ(kit::aesCbcEncrypt({}, key, iv, kit::AesPadding::none), kit::Bytes{});
}

TEST(Aes, ZeroFilledCutsOrExtends) {
  EXPECT_EQ(kit::zeroFilled(kit::toBytes("abc"), 5), (kit::Bytes{'a', 'b', 'c', 0, 0}));
  EXPECT_EQ(kit::zeroFilled(kit::toBytes("abcdef"), 4), kit::toBytes("abcd"));
  EXPECT_EQ(kit::zeroFilled({}, 16), kit::Bytes(16, 0));
  // A 36-character key text gives its first 32 bytes as an AES-256 key.
  const auto key = kit::zeroFilled(kit::toBytes("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"), 32);
  EXPECT_TRUE(kit::aesCbcEncrypt(kit::toBytes("{}"), key, kit::Bytes(16, 0)));
}

}  // namespace
