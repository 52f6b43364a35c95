#include "kit/security/Certificate.h"

#include <mbedtls/x509_crt.h>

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

TrustFailure failureOf(std::uint32_t flags) {
  if (flags & (MBEDTLS_X509_BADCERT_NOT_TRUSTED | MBEDTLS_X509_BADCERT_MISSING))
    return TrustFailure::untrusted;
  if (flags & (MBEDTLS_X509_BADCERT_EXPIRED | MBEDTLS_X509_BADCRL_EXPIRED)) return TrustFailure::expired;
  if (flags & (MBEDTLS_X509_BADCERT_FUTURE | MBEDTLS_X509_BADCRL_FUTURE)) return TrustFailure::notYetValid;
  if (flags & MBEDTLS_X509_BADCERT_CN_MISMATCH) return TrustFailure::nameMismatch;
  return TrustFailure::other;
}

}  // namespace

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
  const std::string name(expectedName);
  std::uint32_t flags = 0;
  const int rc = mbedtls_x509_crt_verify(chain.get(), roots.get(), nullptr,
                                         name.empty() ? nullptr : name.c_str(), &flags, nullptr, nullptr);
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
