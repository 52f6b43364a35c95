#include <gtest/gtest.h>
#include <mbedtls/bignum.h>
#include <mbedtls/rsa.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "cards/SafePay.h"
#include "kit/foundation/Bytes.h"
#include "kit/security/Aes.h"
#include "kit/security/Base64.h"
#include "kit/security/Random.h"
#include "support/TestSupport.h"

using kestrova::SafePay;

namespace {

// The service's side: a throw-away key pair made for this test run, holding the private half.
class ServiceKey {
 public:
  ServiceKey() {
    mbedtls_rsa_init(&rsa_, MBEDTLS_RSA_PKCS_V15, 0);
    ok_ = mbedtls_rsa_gen_key(&rsa_, kit::randomForMbedtls, nullptr, 2048, 65537) == 0;
    mbedtls_mpi n;
    mbedtls_mpi_init(&n);
    std::array<char, 1100> hex{};
    size_t written = 0;
    ok_ = ok_ && mbedtls_rsa_export(&rsa_, &n, nullptr, nullptr, nullptr, nullptr) == 0 &&
          mbedtls_mpi_write_string(&n, 16, hex.data(), hex.size(), &written) == 0;
    mbedtls_mpi_free(&n);
    modulusHex_ = hex.data();
  }
  ~ServiceKey() { mbedtls_rsa_free(&rsa_); }

  bool ok() const { return ok_; }
  const std::string& modulusHex() const { return modulusHex_; }

  std::optional<std::string> unwrap(const std::string& base64) {
    auto cipher = kit::base64Decode(base64);
    if (!cipher || cipher->size() != 256) return std::nullopt;
    std::array<unsigned char, 256> plain{};
    size_t length = 0;
    if (mbedtls_rsa_pkcs1_decrypt(&rsa_, kit::randomForMbedtls, nullptr, MBEDTLS_RSA_PRIVATE, &length,
                                  cipher->data(), plain.data(), plain.size()) != 0) {
      return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(plain.data()), length);
  }

 private:
  mbedtls_rsa_context rsa_;
  bool ok_ = false;
  std::string modulusHex_;
};

ServiceKey& serviceKey() {
  static ServiceKey key;
  return key;
}

// What the service does with an encrypted text: the length prefix, then the zero-padded text.
std::optional<std::string> decryptText(const std::string& base64, const std::string& key) {
  auto blob = kit::base64Decode(base64);
  if (!blob || blob->size() < 8 + 16 || (blob->size() - 8) % 16 != 0) return std::nullopt;
  uint64_t length = 0;
  for (int i = 0; i < 8; ++i) length |= static_cast<uint64_t>((*blob)[i]) << (8 * i);
  const kit::Bytes cipher(blob->begin() + 8, blob->end());
  auto plain = kit::aesCbcDecrypt(cipher, kit::toBytes(key), kit::Bytes(16, 0), kit::AesPadding::none);
  if (!plain || length > plain->size()) return std::nullopt;
  // The padding is zeros, and at least two of them.
  for (size_t i = length; i < plain->size(); ++i) {
    if ((*plain)[i] != 0) return std::nullopt;
  }
  if (plain->size() - length < 2) return std::nullopt;
  return std::string(plain->begin(), plain->begin() + static_cast<long>(length));
}

class SafePayTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(serviceKey().ok()); }
  testsupport::ScopedEnvironment modulus_{SafePay::kModulusVariable, serviceKey().modulusHex()};
};

TEST_F(SafePayTest, TheWrappedKeyOpensEveryTextOfTheProcess) {
  auto wrapped = SafePay::safePayGetPW();
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(wrapped->size(), 344u);
  auto key = serviceKey().unwrap(*wrapped);
  ASSERT_TRUE(key);
  ASSERT_EQ(key->size(), 32u);
  for (char c : *key) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << *key;

  // A payment password and a card number, as the pay request sends them.
  auto payPwd = SafePay::safePayEncrypt(std::string("135790"));
  auto accountNo = SafePay::safePayEncrypt(std::string("6225880000001234"));
  ASSERT_TRUE(payPwd && accountNo);
  EXPECT_EQ(decryptText(*payPwd, *key), "135790");
  EXPECT_EQ(decryptText(*accountNo, *key), "6225880000001234");

  // Fresh padding each time, the same key inside.
  auto again = SafePay::safePayGetPW();
  ASSERT_TRUE(again);
  EXPECT_NE(*again, *wrapped);
  EXPECT_EQ(serviceKey().unwrap(*again), key);
  // Fixed key and zero IV: the same text gives the same output within the process.
  EXPECT_EQ(SafePay::safePayEncrypt(std::string("135790")), payPwd);
}

TEST_F(SafePayTest, OutputLengthsFollowTheByteLength) {
  const std::string key = "0123456789abcdefghijABCDEFGHIJ01";
  const struct {
    size_t bytes;
    size_t characters;
  } cases[] = {{1, 32}, {3, 32}, {14, 32}, {15, 56}, {30, 56}, {31, 76}, {46, 76}, {366, 504}, {367, 0}, {600, 0}};
  for (const auto& c : cases) {
    const std::string text(c.bytes, 'x');
    auto out = SafePay::encrypt(text, key);
    ASSERT_TRUE(out) << c.bytes;
    EXPECT_EQ(out->size(), c.characters) << c.bytes;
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
  EXPECT_FALSE(SafePay::safePayEncrypt(std::nullopt));
  EXPECT_FALSE(SafePay::safePayEncrypt(std::string()));
  EXPECT_EQ(SafePay::safePayEncrypt(std::string("\0abc", 4)), "");
  // Only the bytes before a zero character count.
  const std::string key(32, 'k');
  EXPECT_EQ(SafePay::encrypt(std::string("ab\0cd", 5), key), SafePay::encrypt(std::string("ab"), key));
}

TEST_F(SafePayTest, AnUnusableModulusGivesTheEmptyText) {
  for (const char* modulus : {"not hex", "00"}) {
    testsupport::ScopedEnvironment bad(SafePay::kModulusVariable, modulus);
    EXPECT_EQ(SafePay::safePayGetPW(), "") << modulus;
  }
}

TEST(SafePayProcessTest, EachProcessDrawsItsOwnKey) {
  // Two runs of the program, each printing the encryption of the same text.
  std::set<std::string> outputs;
  for (int run = 0; run < 2; ++run) {
    const std::string command = "'" + std::string(::testing::internal::GetArgvs()[0]) +
                                "' --gtest_filter=SafePayProcessTest.PrintOne"
                                " 2>/dev/null | grep '^cipher:'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::array<char, 256> line{};
    ASSERT_TRUE(fgets(line.data(), line.size(), pipe.get()));
    outputs.insert(line.data());
  }
  EXPECT_EQ(outputs.size(), 2u);
}

TEST(SafePayProcessTest, PrintOne) { std::printf("cipher:%s\n", SafePay::safePayEncrypt(std::string("135790"))->c_str()); }

}  // namespace
