/*
 * Builds and checks RSA public keys with mbed TLS and encrypts with PKCS#1 v1.5 padding. Every way
 * in (hex texts, raw bytes, or a PEM or DER key file) ends in fromComponents, which strips leading
 * zero bytes and loads the numbers into a short-lived RsaContext that mbed TLS must accept as a
 * public key. The key keeps only the two byte strings. encrypt rebuilds a context from them on
 * each call and takes its padding bytes from the process random generator.
 */
#include "kit/security/Rsa.h"

#include <mbedtls/bignum.h>
#include <mbedtls/pk.h>
#include <mbedtls/rsa.h>

#include <cctype>
#include <string>

#include "kit/security/Random.h"

namespace kit {

namespace {

// A context is built per use: contexts cache values on first use, so sharing one across threads would
// need a lock, and building one from two numbers is cheap.
class RsaContext {
 public:
  RsaContext() { mbedtls_rsa_init(&ctx_, MBEDTLS_RSA_PKCS_V15, 0); }
  ~RsaContext() { mbedtls_rsa_free(&ctx_); }
  RsaContext(const RsaContext&) = delete;
  RsaContext& operator=(const RsaContext&) = delete;

  // Fails unless mbed TLS imports the two numbers, derives the rest of its context from them, and
  // passes its public-key check.
  bool load(const Bytes& modulus, const Bytes& exponent) {
    return mbedtls_rsa_import_raw(&ctx_, modulus.data(), modulus.size(), nullptr, 0, nullptr, 0, nullptr, 0,
                                  exponent.data(), exponent.size()) == 0 &&
           mbedtls_rsa_complete(&ctx_) == 0 && mbedtls_rsa_check_pubkey(&ctx_) == 0;
  }
  mbedtls_rsa_context* get() { return &ctx_; }

 private:
  mbedtls_rsa_context ctx_;
};

// Gives the minimal big-endian form: zero gives an empty result, which fromComponents then
// refuses.
Bytes mpiBytes(const mbedtls_mpi& value) {
  Bytes out(mbedtls_mpi_size(&value));
  mbedtls_mpi_write_binary(&value, out.data(), out.size());
  return out;
}

Bytes withoutLeadingZeros(const Bytes& bytes) {
  std::size_t first = 0;
  while (first < bytes.size() && bytes[first] == 0) ++first;
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(first), bytes.end());
}

// Characters are checked first, so only hex digits reach mbed TLS; e.g. "0x01" or an empty text
// gives none.
std::optional<Bytes> hexNumber(std::string_view hex) {
  if (hex.empty()) return std::nullopt;
  for (char c : hex) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  mbedtls_mpi value;
  mbedtls_mpi_init(&value);
  const std::string text(hex);
  std::optional<Bytes> out;
  if (mbedtls_mpi_read_string(&value, 16, text.c_str()) == 0) out = mpiBytes(value);
  mbedtls_mpi_free(&value);
  return out;
}

}  // namespace

std::optional<RsaPublicKey> RsaPublicKey::fromHex(std::string_view modulusHex, std::string_view exponentHex) {
  auto modulus = hexNumber(modulusHex);
  auto exponent = hexNumber(exponentHex);
  if (!modulus || !exponent) return std::nullopt;
  return fromComponents(*modulus, *exponent);
}

std::optional<RsaPublicKey> RsaPublicKey::fromComponents(const Bytes& modulus, const Bytes& exponent) {
  Bytes n = withoutLeadingZeros(modulus);
  Bytes e = withoutLeadingZeros(exponent);
  if (n.empty() || e.empty()) return std::nullopt;
  RsaContext ctx;
  if (!ctx.load(n, e)) return std::nullopt;
  return RsaPublicKey(std::move(n), std::move(e));
}

std::optional<RsaPublicKey> RsaPublicKey::parse(const Bytes& keyData) {
  // PEM must reach the parser with its terminating zero byte.
  Bytes buffer = keyData;
  // A buffer that already ends in a zero byte is used as it is; an empty input becomes a single
  // zero byte, fails to parse, and skips the DER retry.
  if (buffer.empty() || buffer.back() != 0) buffer.push_back(0);
  mbedtls_pk_context pk;
  mbedtls_pk_init(&pk);
  std::optional<RsaPublicKey> key;
  int rc = mbedtls_pk_parse_public_key(&pk, buffer.data(), buffer.size());
  if (rc != 0 && !keyData.empty()) {  // DER, exactly as given
    mbedtls_pk_free(&pk);
    mbedtls_pk_init(&pk);
    rc = mbedtls_pk_parse_public_key(&pk, keyData.data(), keyData.size());
  }
  // A key that is not RSA gives none; the RSA numbers still go through fromComponents for the same
  // checks as any other key.
  if (rc == 0 && mbedtls_pk_get_type(&pk) == MBEDTLS_PK_RSA) {
    const mbedtls_rsa_context* rsa = mbedtls_pk_rsa(pk);
    mbedtls_mpi n, e;
    mbedtls_mpi_init(&n);
    mbedtls_mpi_init(&e);
    if (mbedtls_rsa_export(rsa, &n, nullptr, nullptr, nullptr, &e) == 0)
      key = fromComponents(mpiBytes(n), mpiBytes(e));
    mbedtls_mpi_free(&n);
    mbedtls_mpi_free(&e);
  }
  mbedtls_pk_free(&pk);
  return key;
}

std::optional<Bytes> RsaPublicKey::encrypt(const Bytes& plain) const {
  if (plain.size() > maxPlainLength()) return std::nullopt;
  RsaContext ctx;
  if (!ctx.load(modulus_, exponent_)) return std::nullopt;
  // Sized to the modulus length, which mbed TLS writes in full.
  Bytes out(size());
  if (mbedtls_rsa_pkcs1_encrypt(ctx.get(), randomForMbedtls, nullptr, MBEDTLS_RSA_PUBLIC, plain.size(),
                                plain.data(), out.data()) != 0) {
    return std::nullopt;
  }
  return out;
}

}  // namespace kit
