#include "kit/security/Certificate.h"

#include <arpa/inet.h>
#include <libpsl.h>
#include <mbedtls/asn1.h>
#include <mbedtls/oid.h>
#include <mbedtls/x509_crt.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

namespace kit {

namespace {

class CertChain {
 public:
  CertChain() { mbedtls_x509_crt_init(&crt_); }
  ~CertChain() { mbedtls_x509_crt_free(&crt_); }
  CertChain(const CertChain&) = delete;
  CertChain& operator=(const CertChain&) = delete;

  bool add(const Bytes& der) { return mbedtls_x509_crt_parse_der(&crt_, der.data(), der.size()) == 0; }
  bool addAll(const std::vector<Bytes>& ders) {
    for (const auto& der : ders) {
      if (!add(der)) return false;
    }
    return true;
  }
  mbedtls_x509_crt* get() { return &crt_; }

 private:
  mbedtls_x509_crt crt_;
};

std::string nameText(const mbedtls_x509_name& name) {
  char buffer[1024];
  const int length = mbedtls_x509_dn_gets(buffer, sizeof buffer, &name);
  return length < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(length));
}

// The bytes of a host written as an IP address (IPv6 with or without brackets; brackets hold IPv6
// only, as in a URL); none for a DNS name.
std::optional<Bytes> ipAddressBytes(std::string_view host) {
  const bool bracketed = host.size() > 2 && host.front() == '[' && host.back() == ']';
  if (bracketed) host = host.substr(1, host.size() - 2);
  if (host.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string text(host);
  unsigned char address[16];
  if (!bracketed && inet_pton(AF_INET, text.c_str(), address) == 1) return Bytes(address, address + 4);
  if (inet_pton(AF_INET6, text.c_str(), address) == 1) return Bytes(address, address + 16);
  return std::nullopt;
}

struct AlternativeNames {
  bool present = false;  // the certificate has the extension, so its common name does not count
  std::vector<Bytes> ipAddresses;
  std::vector<std::string> dnsNames;  // as written, a NUL included
};

// The iPAddress entries of the subject alternative names, read from the raw extensions: mbed TLS
// keeps only the DNS ones in its parsed list.
AlternativeNames alternativeNames(const mbedtls_x509_crt& crt) {
  AlternativeNames names;
  unsigned char* p = crt.v3_ext.p;
  if (p == nullptr || crt.v3_ext.len == 0) return names;
  const unsigned char* end = p + crt.v3_ext.len;
  std::size_t length = 0;
  // The extensions' explicit [3] wrapper, when the buffer still has it.
  if (*p == (MBEDTLS_ASN1_CONTEXT_SPECIFIC | MBEDTLS_ASN1_CONSTRUCTED | 3)) {
    if (mbedtls_asn1_get_tag(&p, end, &length, *p) != 0) return names;
    end = p + length;
  }
  if (mbedtls_asn1_get_tag(&p, end, &length, MBEDTLS_ASN1_CONSTRUCTED | MBEDTLS_ASN1_SEQUENCE) != 0)
    return names;
  end = p + length;
  while (p < end) {
    if (mbedtls_asn1_get_tag(&p, end, &length, MBEDTLS_ASN1_CONSTRUCTED | MBEDTLS_ASN1_SEQUENCE) != 0) break;
    const unsigned char* extensionEnd = p + length;
    mbedtls_x509_buf oid{};
    oid.tag = MBEDTLS_ASN1_OID;
    if (mbedtls_asn1_get_tag(&p, extensionEnd, &oid.len, MBEDTLS_ASN1_OID) != 0) break;
    oid.p = p;
    p += oid.len;
    int critical = 0;
    mbedtls_asn1_get_bool(&p, extensionEnd, &critical);  // optional: leaves p alone when absent
    std::size_t valueLength = 0;
    if (mbedtls_asn1_get_tag(&p, extensionEnd, &valueLength, MBEDTLS_ASN1_OCTET_STRING) != 0) break;
    if (MBEDTLS_OID_CMP(MBEDTLS_OID_SUBJECT_ALT_NAME, &oid) == 0) {
      names.present = true;
      unsigned char* q = p;
      const unsigned char* valueEnd = p + valueLength;
      std::size_t listLength = 0;
      if (mbedtls_asn1_get_tag(&q, valueEnd, &listLength, MBEDTLS_ASN1_CONSTRUCTED | MBEDTLS_ASN1_SEQUENCE) !=
          0)
        break;
      const unsigned char* listEnd = q + listLength;
      while (q < listEnd) {
        const unsigned char tag = *q++;
        std::size_t entryLength = 0;
        if (mbedtls_asn1_get_len(&q, listEnd, &entryLength) != 0) break;
        if (entryLength > static_cast<std::size_t>(listEnd - q)) break;
        if (tag == (MBEDTLS_ASN1_CONTEXT_SPECIFIC | 7)) names.ipAddresses.emplace_back(q, q + entryLength);
        if (tag == (MBEDTLS_ASN1_CONTEXT_SPECIFIC | 2))
          names.dnsNames.emplace_back(reinterpret_cast<const char*>(q), entryLength);
        q += entryLength;
      }
    }
    p = const_cast<unsigned char*>(extensionEnd);
  }
  return names;
}

// An IP host is the leaf's when one of its iPAddress names holds that address; a DNS name that
// happens to spell the address does not count. Without alternative names, a common name that is the
// same address does.
bool carriesAddress(const mbedtls_x509_crt& leaf, const Bytes& address) {
  const AlternativeNames names = alternativeNames(leaf);
  if (names.present)
    return std::find(names.ipAddresses.begin(), names.ipAddresses.end(), address) != names.ipAddresses.end();
  for (const mbedtls_x509_name* name = &leaf.subject; name != nullptr; name = name->next) {
    if (name->oid.p == nullptr || MBEDTLS_OID_CMP(MBEDTLS_OID_AT_CN, &name->oid) != 0) continue;
    const std::string_view value(reinterpret_cast<const char*>(name->val.p), name->val.len);
    if (ipAddressBytes(value) == address) return true;
  }
  return false;
}

// A DNS name as compared: lower case, one trailing dot of a fully qualified name dropped. None for
// a name holding a NUL, which a C string would cut short ("bank.com\0.evil.com"), an empty label
// ("a..bank.example", ".bank.example") or a bracket (a bracketed host is an IPv6 address or nothing).
std::optional<std::string> comparableName(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  if (name.empty() || name.front() == '.' || name.back() == '.') return std::nullopt;
  if (name.find("..") != std::string_view::npos || name.find_first_of("[]") != std::string_view::npos)
    return std::nullopt;
  std::string out(name);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool isPublicSuffix(const std::string& domain) {
  static const psl_ctx_t* list = [] {
    const psl_ctx_t* latest = psl_latest(nullptr);
    return latest ? latest : psl_builtin();
  }();
  // Unlisted top-level names count too (the list's implicit "*" rule).
  return psl_is_public_suffix2(list, domain.c_str(), PSL_TYPE_ANY) != 0;
}

// No top-level domain is a number: a name ending in a label that address parsers read as one, in
// decimal, octal or hexadecimal ("127.0.0.1", "127.0.0.1.", "10.1", "0x7f000001", "a.0x1f"), is an
// address, or a mistyped one, and never goes by the DNS rules.
bool endsInNumericLabel(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  std::string_view last =
      dot == std::string::npos ? std::string_view(name) : std::string_view(name).substr(dot + 1);
  if (last.empty()) return false;
  if (last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X')) {
    last.remove_prefix(2);
    return std::all_of(last.begin(), last.end(), [](unsigned char c) { return std::isxdigit(c); });
  }
  return std::all_of(last.begin(), last.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The characters a label a wildcard stands for may hold: a host name's letters, digits and '-'. A
// space, '/', '\', '%' or '_' makes no host name, and must not become one by matching a wildcard.
bool isHostLabel(std::string_view label) {
  return !label.empty() &&
         std::all_of(label.begin(), label.end(), [](unsigned char c) { return std::isalnum(c) || c == '-'; });
}

// Whether a certificate's name covers the host, as TLS libraries match: the same name, or a
// wildcard "*.base" standing for exactly one more label of host characters, where the base has two
// labels at least and is no public suffix ("*.example", "*.com" and "*.co.uk" cover nothing).
bool nameCovers(std::string_view certificateName, const std::string& host) {
  const auto pattern = comparableName(certificateName);
  if (!pattern || endsInNumericLabel(*pattern)) return false;
  if (*pattern == host) return true;
  if (!pattern->starts_with("*.")) return false;
  const std::string base = pattern->substr(2);
  if (base.find('*') != std::string::npos || base.find('.') == std::string::npos || isPublicSuffix(base))
    return false;
  const std::size_t dot = host.find('.');
  return dot != std::string::npos && isHostLabel(std::string_view(host).substr(0, dot)) &&
         std::string_view(host).substr(dot + 1) == base;
}

// A host as compared with the certificate's names; none when no name may cover it.
std::optional<std::string> comparableHost(std::string_view expected) {
  auto host = comparableName(expected);
  if (!host || host->find('*') != std::string::npos || endsInNumericLabel(*host)) return std::nullopt;
  return host;
}

// A DNS host is the leaf's when one of its DNS names covers it; without alternative names, when its
// common name does.
bool carriesDnsName(const mbedtls_x509_crt& leaf, std::string_view expected) {
  const auto host = comparableHost(expected);
  if (!host) return false;
  const AlternativeNames names = alternativeNames(leaf);
  if (names.present) {
    return std::any_of(names.dnsNames.begin(), names.dnsNames.end(),
                       [&](const std::string& name) { return nameCovers(name, *host); });
  }
  for (const mbedtls_x509_name* name = &leaf.subject; name != nullptr; name = name->next) {
    if (name->oid.p == nullptr || MBEDTLS_OID_CMP(MBEDTLS_OID_AT_CN, &name->oid) != 0) continue;
    const std::string_view value(reinterpret_cast<const char*>(name->val.p), name->val.len);
    if (nameCovers(value, *host)) return true;
  }
  return false;
}

TrustFailure failureOf(std::uint32_t flags) {
  if (flags & (MBEDTLS_X509_BADCERT_NOT_TRUSTED | MBEDTLS_X509_BADCERT_MISSING))
    return TrustFailure::untrusted;
  if (flags & (MBEDTLS_X509_BADCERT_EXPIRED | MBEDTLS_X509_BADCRL_EXPIRED)) return TrustFailure::expired;
  if (flags & (MBEDTLS_X509_BADCERT_FUTURE | MBEDTLS_X509_BADCRL_FUTURE)) return TrustFailure::notYetValid;
  if (flags & MBEDTLS_X509_BADCERT_CN_MISMATCH) return TrustFailure::nameMismatch;
  return TrustFailure::other;
}

}  // namespace

bool Certificate::nameCoversHost(std::string_view certificateName, std::string_view host) {
  const auto comparable = comparableHost(host);
  return comparable && !ipAddressBytes(host) && nameCovers(certificateName, *comparable);
}

std::optional<Certificate> Certificate::parse(const Bytes& pemOrDer) {
  if (pemOrDer.empty()) return std::nullopt;
  // PEM must reach the parser with its terminating zero byte; DER goes as it is.
  const std::string_view text(reinterpret_cast<const char*>(pemOrDer.data()), pemOrDer.size());
  Bytes buffer = pemOrDer;
  if (text.find("-----BEGIN ") != std::string_view::npos && buffer.back() != 0) buffer.push_back(0);

  CertChain chain;
  // A positive answer counts PEM blocks that did not parse; the rest are in the chain.
  if (mbedtls_x509_crt_parse(chain.get(), buffer.data(), buffer.size()) < 0) return std::nullopt;
  std::vector<Bytes> ders;
  for (const mbedtls_x509_crt* crt = chain.get(); crt != nullptr && crt->raw.p != nullptr; crt = crt->next) {
    ders.emplace_back(crt->raw.p, crt->raw.p + crt->raw.len);
  }
  if (ders.empty()) return std::nullopt;
  return Certificate(std::move(ders));
}

std::optional<Certificate> Certificate::load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  Bytes content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return parse(content);
}

std::string Certificate::subject() const {
  CertChain chain;
  return chain.add(der()) ? nameText(chain.get()->subject) : std::string();
}

std::string Certificate::issuer() const {
  CertChain chain;
  return chain.add(der()) ? nameText(chain.get()->issuer) : std::string();
}

std::optional<RsaPublicKey> Certificate::publicKey() const {
  CertChain chain;
  if (!chain.add(der()) || mbedtls_pk_get_type(&chain.get()->pk) != MBEDTLS_PK_RSA) return std::nullopt;
  const mbedtls_rsa_context* rsa = mbedtls_pk_rsa(chain.get()->pk);
  mbedtls_mpi n, e;
  mbedtls_mpi_init(&n);
  mbedtls_mpi_init(&e);
  std::optional<RsaPublicKey> key;
  if (mbedtls_rsa_export(rsa, &n, nullptr, nullptr, nullptr, &e) == 0) {
    Bytes modulus(mbedtls_mpi_size(&n));
    Bytes exponent(mbedtls_mpi_size(&e));
    if (mbedtls_mpi_write_binary(&n, modulus.data(), modulus.size()) == 0 &&
        mbedtls_mpi_write_binary(&e, exponent.data(), exponent.size()) == 0) {
      key = RsaPublicKey::fromComponents(modulus, exponent);
    }
  }
  mbedtls_mpi_free(&n);
  mbedtls_mpi_free(&e);
  return key;
}

CertificateTrust Certificate::verify(const Certificate& anchors, std::string_view expectedName) const {
  CertificateTrust trust;
  CertChain chain;
  CertChain roots;
  if (!chain.addAll(ders_) || !roots.addAll(anchors.ders_)) {
    trust.failure = TrustFailure::other;
    trust.reason = "certificate cannot be read";
    return trust;
  }
  // Names are matched here, not by mbed TLS: it matches DNS names only, takes the expected name as a
  // C string (cut at a NUL) and lets a wildcard stand over a public suffix.
  const auto address = ipAddressBytes(expectedName);
  std::uint32_t flags = 0;
  const int rc =
      mbedtls_x509_crt_verify(chain.get(), roots.get(), nullptr, nullptr, &flags, nullptr, nullptr);
  if (!expectedName.empty()) {
    const bool carried =
        address ? carriesAddress(*chain.get(), *address) : carriesDnsName(*chain.get(), expectedName);
    if (!carried) flags |= MBEDTLS_X509_BADCERT_CN_MISMATCH;
  }
  if (rc == 0 && flags == 0) {
    trust.trusted = true;
    trust.failure = TrustFailure::none;
    return trust;
  }
  if (flags == 0) {
    trust.failure = TrustFailure::other;
    trust.reason = "verification failed";
    return trust;
  }
  char buffer[1024];
  const int length = mbedtls_x509_crt_verify_info(buffer, sizeof buffer, "", flags);
  if (length > 0) trust.reason.assign(buffer, static_cast<std::size_t>(length));
  while (!trust.reason.empty() && trust.reason.back() == '\n') trust.reason.pop_back();
  trust.failure = failureOf(flags);
  return trust;
}

}  // namespace kit
