#include <gtest/gtest.h>

#include <fstream>

#include "TestKeys.h"
#include "kit/security/Base64.h"
#include "kit/security/Certificate.h"
#include "support/TestSupport.h"

namespace {

using securitytest::CertificateOrder;
using securitytest::key;
using securitytest::makeCertificatePem;

constexpr const char* kCaName = "C=CN,O=Kestrova Test,CN=Kestrova Test CA";
constexpr const char* kLeafName = "C=CN,O=Kestrova Test,CN=127.0.0.1";

// A CA, a leaf it signed, and an impostor CA with the very same name but its own key.
class CertificateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(key(0).ok() && key(1).ok() && key(2).ok());
    caPem = makeCertificatePem({kCaName, kCaName, &key(0), &key(0), true});
    impostorPem = makeCertificatePem({kCaName, kCaName, &key(1), &key(1), true});
    leafPem = makeCertificatePem({kLeafName, kCaName, &key(2), &key(0), false});
    ASSERT_FALSE(caPem.empty() || impostorPem.empty() || leafPem.empty());
  }

  static kit::Certificate cert(const kit::Bytes& pem) { return kit::Certificate::parse(pem).value(); }

  kit::Bytes caPem, impostorPem, leafPem;
};

TEST_F(CertificateTest, LeafIsTrustedByItsCaOnly) {
  const auto leaf = cert(leafPem);
  const auto trust = leaf.verify(cert(caPem));
  EXPECT_TRUE(trust.trusted) << trust.reason;
  EXPECT_EQ(trust.failure, kit::TrustFailure::none);
  EXPECT_TRUE(trust.reason.empty());

  const auto refused = leaf.verify(cert(impostorPem));
  EXPECT_FALSE(refused.trusted);
  EXPECT_EQ(refused.failure, kit::TrustFailure::untrusted);
  EXPECT_FALSE(refused.reason.empty());

  // A certificate is not its own anchor unless it is one.
  EXPECT_EQ(leaf.verify(leaf).failure, kit::TrustFailure::untrusted);
  EXPECT_TRUE(cert(caPem).verify(cert(caPem)).trusted);
}

TEST_F(CertificateTest, ExpectedNameMustMatch) {
  const auto leaf = cert(leafPem);
  EXPECT_TRUE(leaf.verify(cert(caPem), "127.0.0.1").trusted);
  const auto wrong = leaf.verify(cert(caPem), "api.example.com");
  EXPECT_FALSE(wrong.trusted);
  EXPECT_EQ(wrong.failure, kit::TrustFailure::nameMismatch);
}

TEST_F(CertificateTest, IpHostsMatchTheLeafsAddressNamesOnly) {
  struct Case {
    std::string name;
    std::string subject;
    std::vector<std::string> dnsNames;
    std::vector<std::string> ipAddresses;
    std::vector<std::string> matching;
    std::vector<std::string> mismatching;
  };
  const std::string plainLeaf = "C=CN,O=Kestrova Test,CN=Kestrova Service";
  const Case cases[] = {
      {"loopback and its DNS name",
       plainLeaf,
       {"localhost"},
       {"127.0.0.1"},
       {"127.0.0.1", "localhost"},
       {"127.0.0.2", "::1", "10.20.30.40"}},
      {"another address", plainLeaf, {}, {"10.20.30.40"}, {"10.20.30.40"}, {"127.0.0.1", "10.20.30.4"}},
      {"IPv6 loopback", plainLeaf, {}, {"::1"}, {"::1", "[::1]", "0:0:0:0:0:0:0:1"}, {"127.0.0.1", "::2"}},
      // Brackets hold an IPv6 address only, as in a URL.
      {"IPv4 in brackets",
       plainLeaf,
       {},
       {"127.0.0.1"},
       {"127.0.0.1"},
       {"[127.0.0.1]", "[127.0.0.1", "127.0.0.1]"}},
      // Nor is a bracketed IPv4 common name an address.
      {"bracketed IPv4 common name",
       "C=CN,O=Kestrova Test,CN=[10.20.30.40]",
       {},
       {},
       {},
       {"10.20.30.40", "[10.20.30.40]"}},
      // An address spelled as a DNS name is not an address name.
      {"address as a DNS name", plainLeaf, {"127.0.0.1"}, {}, {}, {"127.0.0.1"}},
      // With alternative names the common name does not count, for addresses as for DNS names.
      {"common name beside other names",
       kLeafName,
       {"api.example.com"},
       {},
       {"api.example.com"},
       {"127.0.0.1"}},
      // Without them, a common name that is the address does.
      {"common name only",
       "C=CN,O=Kestrova Test,CN=10.20.30.40",
       {},
       {},
       {"10.20.30.40"},
       {"127.0.0.1", "10.20.30.41"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    securitytest::CertificateOrder order{c.subject, kCaName, &key(2), &key(0), false};
    order.dnsNames = c.dnsNames;
    order.ipAddresses = c.ipAddresses;
    const auto leafWithNames = makeCertificatePem(order);
    ASSERT_FALSE(leafWithNames.empty());
    const auto leaf = cert(leafWithNames);
    for (const auto& host : c.matching) {
      const auto trust = leaf.verify(cert(caPem), host);
      EXPECT_TRUE(trust.trusted) << host << ": " << trust.reason;
      // The name never makes up for an anchor that did not sign the leaf.
      EXPECT_EQ(leaf.verify(cert(impostorPem), host).failure, kit::TrustFailure::untrusted) << host;
    }
    for (const auto& host : c.mismatching) {
      const auto trust = leaf.verify(cert(caPem), host);
      EXPECT_FALSE(trust.trusted) << host;
      EXPECT_EQ(trust.failure, kit::TrustFailure::nameMismatch) << host;
      EXPECT_FALSE(trust.reason.empty()) << host;
    }
  }
}

TEST_F(CertificateTest, DnsNamesFollowTheRulesOfTls) {
  using namespace std::string_literals;
  struct Case {
    std::string subject;
    std::vector<std::string> dnsNames;
    std::vector<std::string> matching;
    std::vector<std::string> mismatching;
  };
  const std::string plainLeaf = "C=CN,O=Kestrova Test,CN=Kestrova Service";
  const Case cases[] = {
      {plainLeaf,
       {"api.example.com"},
       {"api.example.com", "API.Example.COM", "api.example.com."},
       {"api.example.com"s + '\0' + ".evil.com", "api.example.co", "x.api.example.com", "*.example.com"}},
      // A NUL inside the certificate's name cuts nothing either.
      {plainLeaf,
       {"api.example.com"s + '\0' + ".evil.com"},
       {},
       {"api.example.com", "api.example.com.evil.com"}},
      {plainLeaf,
       {"*.example.com"},
       {"a.example.com", "A.EXAMPLE.com"},
       {"example.com", "a.b.example.com", ".example.com"}},
      // No wildcard over a public suffix or a single label.
      {plainLeaf, {"*.com"}, {}, {"bank.com"}},
      {plainLeaf, {"*.co.uk"}, {}, {"bank.co.uk"}},
      {plainLeaf, {"*.example"}, {}, {"a.example"}},
      {plainLeaf, {"*"}, {}, {"localhost"}},
      {plainLeaf, {"a.*.example.com"}, {}, {"a.b.example.com"}},
      // Empty labels make no name: neither in the certificate nor in the host.
      {plainLeaf, {"*..bank.example"}, {}, {"a..bank.example", "a.bank.example", ".bank.example"}},
      {plainLeaf, {"a..bank.example"}, {}, {"a..bank.example"}},
      {plainLeaf,
       {"*.bank.example"},
       {"a.bank.example"},
       {"a..bank.example", "..bank.example", "a.bank.example.."}},
      {plainLeaf, {".bank.example"}, {}, {".bank.example", "bank.example"}},
      // A bracket makes no DNS name, in the certificate or in the host.
      {plainLeaf, {"[bank.example]", "[127.0.0.1]"}, {}, {"[bank.example]", "bank.example", "[127.0.0.1]"}},
      // A host ending in a numeric label (decimal, octal or hexadecimal, as address parsers read
      // them) is an address or nothing, never a DNS name.
      {plainLeaf,
       {"127.0.0.1", "*.0.0.1", "*.example.10", "0x7f000001", "*.example.0x1f"},
       {},
       {"127.0.0.1.", "1.0.0.1.", "a.example.10", "0x7f000001", "0X7F000001", "0x7f000001.", "a.example.0x1f",
        "a.example.0x"}},
      // A wildcard stands for a label of host characters only; a name that holds others matches
      // only itself.
      {plainLeaf,
       {"*.bank.example", "a_b.bank.example"},
       {"a-b9.bank.example", "a_b.bank.example"},
       {"a b.bank.example", "a/b.bank.example", "a\\b.bank.example", "a%2f.bank.example", "a:b.bank.example",
        "c_d.bank.example", "_.bank.example", "_dmarc.bank.example"}},
      // The same rules for a common name standing alone.
      {"C=CN,O=Kestrova Test,CN=*.com", {}, {}, {"bank.com"}},
      {"C=CN,O=Kestrova Test,CN=*.example.com", {}, {"a.example.com"}, {"example.com"}},
  };
  for (const auto& c : cases) {
    securitytest::CertificateOrder order{c.subject, kCaName, &key(2), &key(0), false};
    order.dnsNames = c.dnsNames;
    const auto pem = makeCertificatePem(order);
    ASSERT_FALSE(pem.empty());
    const auto leaf = cert(pem);
    for (const auto& host : c.matching) {
      const auto trust = leaf.verify(cert(caPem), host);
      EXPECT_TRUE(trust.trusted) << c.subject << " " << host << ": " << trust.reason;
    }
    for (const auto& host : c.mismatching) {
      EXPECT_EQ(leaf.verify(cert(caPem), host).failure, kit::TrustFailure::nameMismatch)
          << c.subject << " " << host;
    }
  }
}

TEST_F(CertificateTest, ValidityPeriodCounts) {
  CertificateOrder expired{kLeafName, kCaName,          &key(2),          &key(0),
                           false,     "20100101000000", "20150101000000", 2};
  CertificateOrder future{kLeafName, kCaName, &key(2), &key(0), false, "20900101000000", "20991231235959", 3};
  EXPECT_EQ(cert(makeCertificatePem(expired)).verify(cert(caPem)).failure, kit::TrustFailure::expired);
  EXPECT_EQ(cert(makeCertificatePem(future)).verify(cert(caPem)).failure, kit::TrustFailure::notYetValid);
}

TEST_F(CertificateTest, ParsesPemDerChainsAndBareBodies) {
  const auto leaf = cert(leafPem);
  EXPECT_EQ(leaf.count(), 1u);
  EXPECT_EQ(leaf.subject(), "C=CN, O=Kestrova Test, CN=127.0.0.1");
  EXPECT_EQ(leaf.issuer(), "C=CN, O=Kestrova Test, CN=Kestrova Test CA");

  // DER as it is.
  auto der = kit::Certificate::parse(leaf.der());
  ASSERT_TRUE(der);
  EXPECT_EQ(der->der(), leaf.der());

  // The Base64 body without its marker lines, as a stored login certificate holds it.
  std::string body = kit::toString(leafPem);
  body = body.substr(body.find('\n') + 1);
  body = body.substr(0, body.find("-----END"));
  auto decoded = kit::base64Decode(body);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, leaf.der());

  // A chain in one file: leaf first, then its issuer; and a bundle of anchors.
  kit::Bytes chainPem = leafPem;
  chainPem.insert(chainPem.end(), caPem.begin(), caPem.end());
  auto chain = kit::Certificate::parse(chainPem);
  ASSERT_TRUE(chain);
  EXPECT_EQ(chain->count(), 2u);
  EXPECT_EQ(chain->der(), leaf.der());
  kit::Bytes bundle = impostorPem;
  bundle.insert(bundle.end(), caPem.begin(), caPem.end());
  EXPECT_TRUE(leaf.verify(cert(bundle)).trusted);

  testsupport::TempDir dir;
  std::ofstream(dir / "ca.pem", std::ios::binary)
      .write(reinterpret_cast<const char*>(caPem.data()), static_cast<std::streamsize>(caPem.size()));
  auto loaded = kit::Certificate::load(dir / "ca.pem");
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(leaf.verify(*loaded).trusted);
  EXPECT_FALSE(kit::Certificate::load(dir / "missing.pem"));

  EXPECT_FALSE(kit::Certificate::parse({}));
  EXPECT_FALSE(kit::Certificate::parse(kit::toBytes("not a certificate")));
  EXPECT_FALSE(kit::Certificate::parse(kit::Bytes(leaf.der().begin(), leaf.der().end() - 10)));
}

TEST_F(CertificateTest, PublicKeyEncryptsForTheSubject) {
  auto publicKey = cert(leafPem).publicKey();
  ASSERT_TRUE(publicKey);
  EXPECT_EQ(publicKey->size(), 256u);
  const auto plain = kit::toBytes(R"({"phone":"13800000000","code":"123456"})");
  auto cipher = publicKey->encrypt(plain);
  ASSERT_TRUE(cipher);
  EXPECT_EQ(key(2).decrypt(*cipher), plain);
}

}  // namespace
