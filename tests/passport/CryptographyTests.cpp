/*
 * Tests the passport cryptographic helpers and the path helpers next to them. They cover zero
 * padding to 16-byte blocks, the device-id cipher, the reply key, certificate files, the RSA
 * parameter envelope, certificate download retries against a local HTTPS sample service, module
 * paths made from URLs, and the device uid. Where the code encrypts, the tests decrypt with kit
 * AES or with mbedtls directly and the matching private key. That way the result is checked
 * independently of the code's own decrypt path.
 */
#include <gtest/gtest.h>
#include <mbedtls/pk.h>
#include <mbedtls/rsa.h>
#include <mbedtls/x509_crt.h>

#include <atomic>
#include <thread>

#include "PassportTestSupport.h"
#include "TestKeyPair.h"
#include "kit/foundation/FileIO.h"
#include "kit/security/Aes.h"
#include "kit/security/Base64.h"
#include "kit/security/Random.h"
#include "passport/KORUEncryptionHelper.h"
#include "passport/KORUJSONUtility.h"
#include "passport/KORUStrings.h"
#include "passport/KORUUtils.h"
#include "passport/KoruUIDManager.h"
#include "passport/RSA.h"
#include "sample-service/SampleService.h"

using namespace koru;

using passporttest::makeKeyPair;

namespace {

// Parses the unencrypted private key file and decrypts into a 1024-byte buffer. Any parse or
// decrypt failure yields nullopt, and the context is freed on every path.
std::optional<std::string> rsaDecrypt(const std::filesystem::path& keyFile, const kit::Bytes& cipher) {
  mbedtls_pk_context pk;
  mbedtls_pk_init(&pk);
  std::optional<std::string> out;
  if (mbedtls_pk_parse_keyfile(&pk, keyFile.c_str(), nullptr) == 0) {
    unsigned char plain[1024];
    size_t length = 0;
    if (mbedtls_pk_decrypt(&pk, cipher.data(), cipher.size(), plain, &length, sizeof plain,
                           kit::randomForMbedtls, nullptr) == 0) {
      out = std::string(reinterpret_cast<char*>(plain), length);
    }
  }
  mbedtls_pk_free(&pk);
  return out;
}

}  // namespace

// Zero padding up to a multiple of 16: 0 stays 0, 1 becomes 16, 16 stays 16, 17 becomes 32. The
// original bytes come first and only zeros follow.
TEST(PassportCrypto, PaddingBlock) {
  struct Case {
    std::size_t in, out;
  } cases[] = {{0, 0}, {1, 16}, {16, 16}, {17, 32}, {32, 32}};
  for (const auto& c : cases) {
    kit::Bytes data(c.in, 0xAB);
    auto padded = KORUUtils::paddingBlock(data);
    ASSERT_EQ(padded.size(), c.out) << c.in;
    EXPECT_TRUE(std::equal(data.begin(), data.end(), padded.begin()));
    EXPECT_TRUE(std::all_of(padded.begin() + c.in, padded.end(), [](auto b) { return b == 0; }));
  }
}

// The key is the first 16 characters of md5Encrypt(secret) and the IV is that key reversed, with
// no padding removed. The plaintext must be the Base64 id, a dot and md5Encrypt of the Base64 plus
// the secret, filled with NUL bytes to 64.
TEST(PassportCrypto, DeviceIdCipherOpensWithTheDerivedKey) {
  const std::string secret = "0123456789abcdefgh";
  auto cipher = KORUUtils::encryptDeviceId("000000000000000", secret);
  ASSERT_TRUE(cipher);
  const std::string key = md5Encrypt(secret).substr(0, 16);
  auto plain = kit::aesCbcDecrypt(*kit::base64Decode(*cipher), kit::toBytes(key), kit::toBytes(reverse(key)),
                                  kit::AesPadding::none);
  ASSERT_TRUE(plain);
  const std::string b = "MDAwMDAwMDAwMDAwMDAw";  // Base64 of fifteen zeros
  std::string expected = b + "." + md5Encrypt(b + secret);
  expected.resize(64, '\0');
  EXPECT_EQ(kit::toString(*plain), expected);
  EXPECT_EQ(KORUUtils::encryptDeviceId("000000000000000", secret), cipher);  // no randomness involved
}

// The reply key is 16 characters and stays the same across calls. random32String must give 16
// characters drawn only from letters and digits.
TEST(PassportCrypto, ReplyKeyIsStableAndDecryptsWithFillerKept) {
  auto& helper = KORUEncryptionHelper::sharedInstance();
  auto key = helper.getAESKey();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->size(), 16u);
  EXPECT_EQ(helper.getAESKey(), key);
  auto other = KORUEncryptionHelper::random32String();
  ASSERT_TRUE(other);
  EXPECT_EQ(other->size(), 16u);
  EXPECT_EQ(other->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
            std::string::npos);

  // Seals the reply as a server would, with the helper's key and its reversed form as IV,
  // zero-padded. AES128Decrypt keeps the padding, so the caller trims after the last '}'. Five
  // bytes is not a whole block and fails.
  std::string reply = R"({"uid":"1001","vruss":"V"})";
  kit::Bytes plain = KORUUtils::paddingBlock(kit::toBytes(reply));
  auto sealed =
      kit::aesCbcEncrypt(plain, kit::toBytes(*key), kit::toBytes(reverse(*key)), kit::AesPadding::none);
  ASSERT_TRUE(sealed);
  auto opened = helper.AES128Decrypt(kit::base64Encode(*sealed));
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->size(), plain.size());  // filler kept
  EXPECT_EQ(opened->substr(0, opened->rfind('}') + 1), reply);
  EXPECT_FALSE(helper.AES128Decrypt(kit::base64Encode(std::string_view("short"))));
}

// Only the text between the BEGIN and END markers is kept, so both inputs store "\nAAAA\nBBBB\n".
// The missing folder "a" is created. Text without markers is refused and leaves no file.
TEST(PassportCrypto, CertificateIsStoredAsItsBody) {
  testsupport::TempDir dir;
  const std::string pem = "-----BEGIN CERTIFICATE-----\nAAAA\nBBBB\n-----END CERTIFICATE-----";
  const auto withBreak = (dir / "a" / "cert1.cer").string();
  const auto without = (dir / "cert2.cer").string();
  ASSERT_TRUE(KORUEncryptionHelper::saveCert(pem + "\n", withBreak));
  ASSERT_TRUE(KORUEncryptionHelper::saveCert(pem, without));
  EXPECT_EQ(kit::readFile(withBreak), "\nAAAA\nBBBB\n");
  EXPECT_EQ(kit::readFile(without), "\nAAAA\nBBBB\n");
  EXPECT_FALSE(KORUEncryptionHelper::saveCert("one line\n", (dir / "c.cer").string()));
  EXPECT_FALSE(KORUEncryptionHelper::certExistedByFilePath((dir / "c.cer").string()));
  EXPECT_FALSE(KORUEncryptionHelper::certExistedByFilePath(std::nullopt));
}

TEST(PassportCrypto, EnvelopeOpensWithThePrivateKey) {
  testsupport::TempDir dir;
  auto pair = makeKeyPair(dir / "pki");
  const auto certPath = (dir / "koru" / "login_cert.cer").string();
  ASSERT_TRUE(KORUEncryptionHelper::saveCert(pair.certPem, certPath));

  // With this test key the public key accepts at most 116 plain bytes: exactly 116 encrypts and
  // 117 is refused.
  RSA rsa(certPath);
  ASSERT_TRUE(rsa.syncPublicKey());
  EXPECT_EQ(rsa.maxPlainLen(), 116u);
  const std::size_t limit = rsa.maxPlainLen();
  EXPECT_TRUE(rsa.encryptWithData(kit::Bytes(limit, 'x')));
  EXPECT_FALSE(rsa.encryptWithData(kit::Bytes(limit + 1, 'x')));

  kit::Value params = {{"phone", "13800138000"}, {"password", "secret-secret-secret-secret-"}};
  const std::string json = *KORUJSONUtility::stringFromJSONObject(params);
  // The 65-byte JSON is sent as a Base64 JSON array of Base64 chunks. The first chunk decrypts to
  // 64 bytes and the second to the remaining one, and their joined text equals the JSON.
  ASSERT_EQ(json.size(), 65u);
  auto envelope = KORUEncryptionHelper::encryptParamInfo(params, certPath);
  ASSERT_TRUE(envelope);
  auto list = KORUJSONUtility::objectFromJSONData(*kit::base64Decode(*envelope));
  ASSERT_TRUE(list && list->is_array());
  ASSERT_EQ(list->size(), 2u);
  auto first = rsaDecrypt(pair.keyFile, *kit::base64Decode((*list)[0].get<std::string>()));
  auto second = rsaDecrypt(pair.keyFile, *kit::base64Decode((*list)[1].get<std::string>()));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->size(), 64u);
  EXPECT_EQ(*first + *second, json);

  EXPECT_FALSE(KORUEncryptionHelper::encryptParamInfo(params, (dir / "missing.cer").string()));
  kit::writeFileAtomically(dir / "junk.cer", "not a certificate");
  EXPECT_FALSE(KORUEncryptionHelper::encryptParamInfo(params, (dir / "junk.cer").string()));
}

// The sample service answers the certificate path over HTTPS; the environment variables point the
// helper at it and at its CA file. While it returns empty 200 bodies, the fetch makes exactly
// kCertDownloadAttempts calls and writes no file. Once it returns the PEM, one call suffices and
// the saved file loads as a public key. The retry pause is set to zero for speed and restored
// afterwards, as the helper is a shared singleton.
TEST(PassportCrypto, CertificateDownloadRetriesAFewTimes) {
  passporttest::PassportDevice device;
  testsupport::TempDir pki;
  auto pair = makeKeyPair(pki / "pki");
  sampleservice::SampleService service;
  ASSERT_TRUE(service.start()) << service.lastError();
  setenv("KESTROVA_PASSPORT_HTTPS_HOST", ("127.0.0.1:" + std::to_string(service.httpsPort())).c_str(), 1);
  setenv("KESTROVA_CA_FILE", service.caFile().c_str(), 1);

  std::atomic<int> calls{0};
  std::atomic<bool> answerWithCert{false};
  service.on("GET", "/sslcrypt/get_last_cert", [&](const sampleservice::RecordedRequest&) {
    ++calls;
    if (!answerWithCert) return sampleservice::Answer{200, {}, ""};
    return sampleservice::Answer::json(kit::Value{{"cert", pair.certPem}}.dump());
  });

  auto& helper = KORUEncryptionHelper::sharedInstance();
  helper.setCertRetryPauseForTesting(0);
  auto fetch = [&](const std::string& path) { return helper.fetchLoginCert(path); };

  const auto path = (device.dir() / "koru" / "login_cert.cer").string();
  EXPECT_FALSE(fetch(path));  // empty bodies only: gives up
  EXPECT_EQ(calls.load(), KORUEncryptionHelper::kCertDownloadAttempts);
  EXPECT_FALSE(KORUEncryptionHelper::certExistedByFilePath(path));

  answerWithCert = true;
  calls = 0;
  EXPECT_TRUE(fetch(path));
  EXPECT_EQ(calls.load(), 1);
  RSA rsa(path);
  EXPECT_TRUE(rsa.syncPublicKey());

  helper.setCertRetryPauseForTesting(KORUEncryptionHelper::kCertRetryPauseSeconds);
  unsetenv("KESTROVA_PASSPORT_HTTPS_HOST");
  unsetenv("KESTROVA_CA_FILE");
  service.stop();
}

// Query and fragment are dropped from module ids. The expected outputs pin the exact suffix
// handling, which depends on case: "login.html" loses its suffix in the bundle name but
// "login.HTML" keeps it. purifyURL gives nothing for a URL with no path.
TEST(PassportCrypto, ModulePaths) {
  passporttest::PassportDevice device;
  EXPECT_EQ(KORUUtils::moduleIdForURL("http://wap.example.cn:8080/v2/login?x=1#top"),
            "wap.example.cn:8080/v2/login.html");
  EXPECT_EQ(KORUUtils::moduleIdForURL("http://wap.example.cn/v2/page.HTML"), "wap.example.cn/v2/page.HTML");
  EXPECT_EQ(KORUUtils::moduleIdForURL("http://wap.example.cn/abc"), "wap.example.cn/abc");
  EXPECT_FALSE(KORUUtils::moduleIdForURL("no address"));
  EXPECT_EQ(KORUUtils::bundleModuleNameForModuleId("host/v2/login.html"), "host_v2_login");
  EXPECT_EQ(KORUUtils::bundleModuleNameForModuleId("host/v2/login.HTML"), "host_v2_login.HTML");
  EXPECT_EQ(KORUUtils::purifyURL("https://h.cn:8443/v2/login?x=1#y"), "https://h.cn:8443/v2/login");
  EXPECT_FALSE(KORUUtils::purifyURL("https://h.cn"));
  EXPECT_EQ(KORUUtils::pathForModuleId("h.cn/v2/login"),
            kit::AppFolders::documents().string() + "/h.cn/v2/login.html");
  EXPECT_FALSE(KORUUtils::pathForModuleId(std::nullopt));
  EXPECT_EQ(KORUUtils::pathForURL("http://h.cn:81/a/b"),
            kit::AppFolders::documents().string() + "/h.cn:81/a/b.html");
  EXPECT_EQ(KORUUtils::bundleModuleNameForURL("http://h.cn/a/Login.Html?x"), "Login");
}

// With no MAC address the uid is md5Encrypt of the fallback word and is stored. A MAC that appears
// later does not replace it. After switching to another app id the store is fresh, so the uid is
// made from the MAC. The provider is reset to nullptr at the end because the manager is a shared
// singleton.
TEST(PassportCrypto, DeviceUidIsKeptOnceMade) {
  passporttest::PassportDevice device;
  auto& uids = KoruUIDManager::sharedInstance();
  uids.setMACAddressProviderForTesting([] { return std::nullopt; });
  EXPECT_EQ(uids.readUIDValue(), md5Encrypt(KoruUIDManager::kFallbackWord));

  uids.setMACAddressProviderForTesting([] { return std::string("A1B2C3D4E5F6"); });
  EXPECT_EQ(uids.readUIDValue(), md5Encrypt(KoruUIDManager::kFallbackWord));  // the stored one wins

  device.switchApp("com.varno.beta");
  EXPECT_EQ(uids.readUIDValue(), md5Encrypt("A1B2C3D4E5F6"));
  uids.setMACAddressProviderForTesting(nullptr);
}
