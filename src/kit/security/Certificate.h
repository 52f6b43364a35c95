#pragma once
// X.509 certificates: parsing, their RSA public key, and the trust verdict of a chain against chosen
// trust anchors.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/foundation/Bytes.h"
#include "kit/security/Rsa.h"

namespace kit {

// Why a chain is not trusted; the first that applies, in this order.
enum class TrustFailure {
  none,          // trusted
  untrusted,     // no path to a trust anchor, or a signature on the way does not verify
  expired,       // a certificate on the path is past its end date
  notYetValid,   // a certificate on the path is before its start date
  nameMismatch,  // the leaf does not carry the expected name
  other,         // revoked, unsuitable key or usage, or anything else the check refuses
};

struct CertificateTrust {
  bool trusted = false;
  TrustFailure failure = TrustFailure::untrusted;
  std::string reason;  // every problem found, one per line; empty when trusted
};

// One certificate, or several (a chain: leaf first, then the intermediates; or a bundle of anchors).
// A plain value: it keeps the DER bytes and parses them again for each use.
class Certificate {
 public:
  // PEM text (one or more "-----BEGIN CERTIFICATE-----" blocks) or one DER certificate. None when no
  // certificate can be read; in a PEM bundle, blocks that do not parse are skipped.
  static std::optional<Certificate> parse(const Bytes& pemOrDer);
  static std::optional<Certificate> load(const std::filesystem::path& file);

  std::size_t count() const { return ders_.size(); }
  // The DER bytes of the first certificate (the leaf).
  const Bytes& der() const { return ders_.front(); }
  // Distinguished names of the first certificate, e.g. "C=CN, O=Example, CN=127.0.0.1".
  std::string subject() const;
  std::string issuer() const;
  // The first certificate's key; none when it is not an RSA key.
  std::optional<RsaPublicKey> publicKey() const;

  // Verifies this chain against the given anchors at the current time. With an expected name, the leaf
  // must carry it (subject alternative name, or common name when it has none): a DNS name among its
  // DNS names, an IP address (IPv4, or IPv6 with or without brackets; brackets hold IPv6 only) among its
  // IP addresses. A name holding a NUL, an empty label or a bracket, or ending in a label an address
  // parser reads as a number ("127.0.0.1.", "0x7f000001"), matches nothing as a DNS name; a wildcard
  // covers one label of host characters (letters, digits, '-'), and never over a public suffix or a
  // single label ("*.com", "*.co.uk", "*.example").
  CertificateTrust verify(const Certificate& anchors, std::string_view expectedName = {}) const;

  // Whether one DNS name of a certificate covers a DNS host by the rules above (an address host is
  // matched against address names only, never by this).
  static bool nameCoversHost(std::string_view certificateName, std::string_view host);

 private:
  explicit Certificate(std::vector<Bytes> ders) : ders_(std::move(ders)) {}

  std::vector<Bytes> ders_;
};

}  // namespace kit
