/*
 * Checks the payment encryption helpers: a key drawn per process and wrapped with a modulus read
 * from the environment, texts encrypted under that key, the length rule of the output, and the
 * empty results for missing, empty or unusable input. The fixture points the modulus variable at
 * the test service's key, so serviceKey() can unwrap what safePayGetPW returns and decryptText can
 * read what safePayEncrypt returns.
 */
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "cards/SafePay.h"
#include "kit/foundation/Bytes.h"
#include "kit/security/Base64.h"
#include "support/PaySecretService.h"
#include "support/TestSupport.h"

using kestrova::SafePay;

namespace {

using paysecret::decryptText;
using paysecret::serviceKey;

class SafePayTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(serviceKey().ok()); }
  // Sets the modulus variable for the fixture's lifetime and restores it afterwards.
  testsupport::ScopedEnvironment modulus_{SafePay::kModulusVariable, serviceKey().modulusHex()};
};

TEST_F(SafePayTest, TheWrappedKeyOpensEveryTextOfTheProcess) {
  auto wrapped = SafePay::safePayGetPW();
  ASSERT_TRUE(wrapped);
  // 344 base64 characters are 256 bytes. Unwrapped, the key is 32 alphanumeric characters.
  EXPECT_EQ(wrapped->size(), 344u);
  auto key = serviceKey().unwrap(*wrapped);
  ASSERT_TRUE(key);
  ASSERT_EQ(key->size(), 32u);
  for (char c : *key) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << *key;

  // A payment password and a card number, as the pay request sends them.
  auto payPwd = SafePay::safePayEncrypt(std::string("135790"));
  // Both texts are encrypted under the key the wrapped text carries, so decryptText with the
  // unwrapped key gives each plain text back.
  auto accountNo = SafePay::safePayEncrypt(std::string("6225880000001234"));
  ASSERT_TRUE(payPwd && accountNo);
  EXPECT_EQ(decryptText(*payPwd, *key), "135790");
  EXPECT_EQ(decryptText(*accountNo, *key), "6225880000001234");

  // Fresh padding each time, the same key inside.
  auto again = SafePay::safePayGetPW();
  ASSERT_TRUE(again);
  // Two wraps of the same key differ, yet both unwrap to it.
  EXPECT_NE(*again, *wrapped);
  EXPECT_EQ(serviceKey().unwrap(*again), key);
  // Fixed key and zero IV: the same text gives the same output within the process.
  EXPECT_EQ(SafePay::safePayEncrypt(std::string("135790")), payPwd);
}

TEST_F(SafePayTest, OutputLengthsFollowTheByteLength) {
  const std::string key = "0123456789abcdefghijABCDEFGHIJ01";
  // Each output is base64 of an 8-byte prefix and 16-byte blocks, and the counts fit
  // ceil((n+2)/16) blocks. For example, 14 bytes take 1 block, so 24 bytes and 32 characters. 15
  // bytes take 2 blocks, so 40 bytes and 56 characters. 366 bytes take 23 blocks, so 376 bytes and
  // 504 characters. From 367 bytes on, the output is present but empty.
  const struct {
    size_t bytes;
    size_t characters;
  } cases[] = {{1, 32}, {3, 32}, {14, 32}, {15, 56}, {30, 56}, {31, 76}, {46, 76}, {366, 504}, {367, 0}, {600, 0}};
  for (const auto& c : cases) {
    const std::string text(c.bytes, 'x');
    auto out = SafePay::encrypt(text, key);
    ASSERT_TRUE(out) << c.bytes;
    EXPECT_EQ(out->size(), c.characters) << c.bytes;
    // An empty output has nothing to decrypt, so only non-empty ones are read back.
    if (c.characters > 0) {
      EXPECT_EQ(decryptText(*out, key), text) << c.bytes;
    }
  }
  // "abc": the prefix 03 00 .. 00 and one block.
  auto abc = kit::base64Decode(*SafePay::encrypt(std::string("abc"), key));
  ASSERT_TRUE(abc);
  ASSERT_EQ(abc->size(), 24u);
  EXPECT_EQ(kit::Bytes(abc->begin(), abc->begin() + 8), (kit::Bytes{3, 0, 0, 0, 0, 0, 0, 0}));
  // Lengths count UTF-8 bytes: two Chinese characters are six.
  auto chinese = kit::base64Decode(*SafePay::encrypt(std::string("银行"), key));
  ASSERT_TRUE(chinese);
  EXPECT_EQ((*chinese)[0], 6);
}

TEST_F(SafePayTest, MissingEmptyAndZeroLedTexts) {
  // No text and an empty text give no result, while a text whose first byte is zero gives an empty
  // result.
  EXPECT_FALSE(SafePay::safePayEncrypt(std::nullopt));
  EXPECT_FALSE(SafePay::safePayEncrypt(std::string()));
  EXPECT_EQ(SafePay::safePayEncrypt(std::string("\0abc", 4)), "");
  // Only the bytes before a zero character count.
  const std::string key(32, 'k');
  EXPECT_EQ(SafePay::encrypt(std::string("ab\0cd", 5), key), SafePay::encrypt(std::string("ab"), key));
}

TEST_F(SafePayTest, AnUnusableModulusGivesTheEmptyText) {
  // A modulus that is not hex, or one of a single zero byte, gives an empty wrapped key and not a
  // missing one.
  for (const char* modulus : {"not hex", "00"}) {
    testsupport::ScopedEnvironment bad(SafePay::kModulusVariable, modulus);
    EXPECT_EQ(SafePay::safePayGetPW(), "") << modulus;
  }
}

// Runs this test binary twice with only PrintOne selected and keeps the cipher line each run
// prints. Within one process the same text always encrypts the same way, so two different lines
// show that each process has its own key.
TEST(SafePayProcessTest, EachProcessDrawsItsOwnKey) {
  // Two runs of the program, each printing the encryption of the same text.
  std::set<std::string> outputs;
  for (int run = 0; run < 2; ++run) {
    const std::string command = "'" + std::string(::testing::internal::GetArgvs()[0]) +
                                "' --gtest_filter=SafePayProcessTest.PrintOne"
                                " 2>/dev/null | grep '^cipher:'";
    // pclose is the deleter, so the pipe is closed however the iteration ends.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::array<char, 256> line{};
    ASSERT_TRUE(fgets(line.data(), line.size(), pipe.get()));
    outputs.insert(line.data());
  }
  EXPECT_EQ(outputs.size(), 2u);
}

// Run on its own by EachProcessDrawsItsOwnKey; in an ordinary run it only prints.
TEST(SafePayProcessTest, PrintOne) { std::printf("cipher:%s\n", SafePay::safePayEncrypt(std::string("135790"))->c_str()); }

}  // namespace
