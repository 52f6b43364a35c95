/*
 * Generates RSA key pairs and X.509 certificates with mbed TLS at run time for the security tests.
 * KeyPair owns one mbed TLS key context, gives its modulus and exponent as hex and its public half
 * as PEM or DER, and decrypts with the private half. key() keeps up to four pairs for the life of
 * the program so tests can share them. makeCertificatePem builds a version 3 certificate from a
 * CertificateOrder. It adds a subject alternative name extension that alternativeNamesDer encodes
 * by hand with derElement.
 */
#pragma once
// RSA key pairs and certificates made on the spot with mbed TLS, for the security tests.

#include <arpa/inet.h>
#include <mbedtls/oid.h>
#include <mbedtls/pk.h>
#include <mbedtls/rsa.h>
#include <mbedtls/x509_crt.h>

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Bytes.h"
#include "kit/security/Random.h"

namespace securitytest {

// A private key held in an mbed TLS key context.
class KeyPair {
 public:
  // Generates with public exponent 65537 from the kit's random source. ok() is false when setup or
  // generation fails, and the destructor still frees the context.
  explicit KeyPair(unsigned bits) {
    mbedtls_pk_init(&pk_);
    ok_ = mbedtls_pk_setup(&pk_, mbedtls_pk_info_from_type(MBEDTLS_PK_RSA)) == 0 &&
          mbedtls_rsa_gen_key(mbedtls_pk_rsa(pk_), kit::randomForMbedtls, nullptr, bits, 65537) == 0;
  }
  ~KeyPair() { mbedtls_pk_free(&pk_); }
  // Copying is deleted because the object owns the mbed TLS context and a mutex.
  KeyPair(const KeyPair&) = delete;
  KeyPair& operator=(const KeyPair&) = delete;

  bool ok() const { return ok_; }
  mbedtls_pk_context* pk() { return &pk_; }
  mbedtls_rsa_context* rsa() { return mbedtls_pk_rsa(pk_); }

  std::string modulusHex() { return mpiHex(0); }
  std::string exponentHex() { return mpiHex(1); }

  // The lock serialises decryptions, because key() hands the same pair to every caller, possibly
  // on several threads. Any error that mbed TLS reports gives nullopt.
  std::optional<kit::Bytes> decrypt(const kit::Bytes& cipher) {
    std::lock_guard<std::mutex> guard(mutex_);
    std::array<unsigned char, 1024> out{};
    std::size_t length = 0;
    if (mbedtls_rsa_pkcs1_decrypt(rsa(), kit::randomForMbedtls, nullptr, MBEDTLS_RSA_PRIVATE, &length,
                                  cipher.data(), out.data(), out.size()) != 0) {
      return std::nullopt;
    }
    return kit::Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(length));
  }

  // mbed TLS writes NUL-terminated PEM text, so strlen finds its end; an error gives empty bytes.
  kit::Bytes publicKeyPem() {
    std::array<unsigned char, 4096> out{};
    if (mbedtls_pk_write_pubkey_pem(&pk_, out.data(), out.size()) != 0) return {};
    return kit::Bytes(out.begin(),
                      out.begin() + static_cast<std::ptrdiff_t>(strlen(reinterpret_cast<char*>(out.data()))));
  }

  kit::Bytes publicKeyDer() {
    std::array<unsigned char, 4096> out{};
    const int length = mbedtls_pk_write_pubkey_der(&pk_, out.data(), out.size());
    if (length <= 0) return {};
    return kit::Bytes(out.end() - length, out.end());  // written at the end of the buffer
  }

 private:
  // A which of 0 selects the modulus, and anything else selects the public exponent. Both numbers
  // are exported on each call and freed before returning.
  std::string mpiHex(int which) {
    mbedtls_mpi n, e;
    mbedtls_mpi_init(&n);
    mbedtls_mpi_init(&e);
    mbedtls_rsa_export(rsa(), &n, nullptr, nullptr, nullptr, &e);
    std::array<char, 2048> text{};
    std::size_t length = 0;
    mbedtls_mpi_write_string(which == 0 ? &n : &e, 16, text.data(), text.size(), &length);
    mbedtls_mpi_free(&n);
    mbedtls_mpi_free(&e);
    return std::string(text.data());
  }

  mbedtls_pk_context pk_;
  bool ok_ = false;
  std::mutex mutex_;
};

// Keys are slow to make, so the program makes each one once, on first use.
inline KeyPair& key(int index, unsigned bits = 2048) {
  // The static mutex makes first creation orderly when tests run on several threads. Slots 0 to 3
  // exist and at() throws for any other index. bits counts only when a slot is first filled:
  // key(3, 1024) makes a 1024-bit key, and a later key(3) returns that same key.
  static std::mutex mutex;
  static std::array<std::unique_ptr<KeyPair>, 4> keys;
  std::lock_guard<std::mutex> guard(mutex);
  auto& slot = keys.at(static_cast<std::size_t>(index));
  if (!slot) slot = std::make_unique<KeyPair>(bits);
  return *slot;
}

// makeCertificatePem dereferences both key pointers, so both must be set before the order is used.
struct CertificateOrder {
  std::string subject;
  std::string issuer;
  KeyPair* subjectKey = nullptr;
  KeyPair* issuerKey = nullptr;
  bool isCa = false;
  std::string notBefore = "20200101000000";
  std::string notAfter = "20991231235959";
  int serial = 1;
  // Subject alternative names; with neither, the certificate has no such extension.
  std::vector<std::string> dnsNames{};
  std::vector<std::string> ipAddresses{};  // written as text, IPv4 or IPv6
};

// One DER element with a definite length.
inline std::string derElement(unsigned char tag, const std::string& content) {
  // Short form for lengths under 128 uses one length byte. Longer contents get 0x82 and two length
  // bytes, high byte first: a 300-byte content gets the tag, 0x82, 0x01, 0x2C. This form covers
  // contents up to 65535 bytes.
  std::string out(1, static_cast<char>(tag));
  if (content.size() < 0x80) {
    out += static_cast<char>(content.size());
  } else {
    out += static_cast<char>(0x82);
    out += static_cast<char>(content.size() >> 8);
    out += static_cast<char>(content.size() & 0xff);
  }
  return out + content;
}

// The value of a subjectAltName extension: GeneralNames with dNSName [2] and iPAddress [7] entries.
inline std::string alternativeNamesDer(const CertificateOrder& order) {
  // All DNS names come before all addresses, whatever the order of the two lists.
  std::string names;
  for (const auto& dns : order.dnsNames) names += derElement(0x82, dns);
  for (const auto& ip : order.ipAddresses) {
    unsigned char address[16];
    // inet_pton writes the address in network byte order: four bytes for IPv4, sixteen for IPv6.
    // Text that is neither is skipped without an entry.
    if (inet_pton(AF_INET, ip.c_str(), address) == 1) {
      names += derElement(0x87, std::string(reinterpret_cast<char*>(address), 4));
    } else if (inet_pton(AF_INET6, ip.c_str(), address) == 1) {
      names += derElement(0x87, std::string(reinterpret_cast<char*>(address), 16));
    }
  }
  // The entries are wrapped in one SEQUENCE, tag 0x30.
  return derElement(0x30, names);
}

// PEM text of a certificate for the order, signed with SHA-256 by the issuer's key.
inline kit::Bytes makeCertificatePem(const CertificateOrder& order) {
  mbedtls_x509write_cert crt;
  mbedtls_x509write_crt_init(&crt);
  mbedtls_mpi serial;
  mbedtls_mpi_init(&serial);
  mbedtls_mpi_lset(&serial, order.serial);
  mbedtls_x509write_crt_set_version(&crt, MBEDTLS_X509_CRT_VERSION_3);
  mbedtls_x509write_crt_set_md_alg(&crt, MBEDTLS_MD_SHA256);
  mbedtls_x509write_crt_set_serial(&crt, &serial);
  mbedtls_x509write_crt_set_validity(&crt, order.notBefore.c_str(), order.notAfter.c_str());
  mbedtls_x509write_crt_set_subject_name(&crt, order.subject.c_str());
  mbedtls_x509write_crt_set_issuer_name(&crt, order.issuer.c_str());
  mbedtls_x509write_crt_set_subject_key(&crt, order.subjectKey->pk());
  mbedtls_x509write_crt_set_issuer_key(&crt, order.issuerKey->pk());
  // isCa sets the CA flag in basic constraints, and only CA certificates get the key-usage bit for
  // signing certificates.
  mbedtls_x509write_crt_set_basic_constraints(&crt, order.isCa ? 1 : 0, -1);
  if (order.isCa) mbedtls_x509write_crt_set_key_usage(&crt, MBEDTLS_X509_KU_KEY_CERT_SIGN);
  // The names are always encoded but attached only when the order lists at least one; the 0 below
  // marks the extension non-critical.
  const std::string altNames = alternativeNamesDer(order);
  if (!order.dnsNames.empty() || !order.ipAddresses.empty()) {
    mbedtls_x509write_crt_set_extension(
        &crt, MBEDTLS_OID_SUBJECT_ALT_NAME, MBEDTLS_OID_SIZE(MBEDTLS_OID_SUBJECT_ALT_NAME), 0,
        reinterpret_cast<const unsigned char*>(altNames.data()), altNames.size());
  }
  std::array<unsigned char, 8192> out{};
  // Signs with the issuer's private key and gives NUL-terminated PEM, hence the strlen below. The
  // writer and the serial are both freed before the result is checked.
  const int rc = mbedtls_x509write_crt_pem(&crt, out.data(), out.size(), kit::randomForMbedtls, nullptr);
  mbedtls_x509write_crt_free(&crt);
  mbedtls_mpi_free(&serial);
  if (rc != 0) return {};
  return kit::Bytes(out.begin(),
                    out.begin() + static_cast<std::ptrdiff_t>(strlen(reinterpret_cast<char*>(out.data()))));
}

}  // namespace securitytest
