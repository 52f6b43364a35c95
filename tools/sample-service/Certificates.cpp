#include "sample-service/Certificates.h"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

namespace sampleservice {

namespace {

// Lifetime in days given to each new certificate; usable() rejects a set once either certificate
// ends within a day.
constexpr long kValidDays = 397;

// One deleter with an overload per OpenSSL type, so each smart-pointer alias calls the matching
// free function.
struct Free {
  void operator()(X509* x) const { X509_free(x); }
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
  void operator()(BIO* b) const { BIO_free(b); }
  void operator()(BIGNUM* b) const { BN_free(b); }
  void operator()(X509_EXTENSION* e) const { X509_EXTENSION_free(e); }
};
using CertPtr = std::unique_ptr<X509, Free>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Free>;
using BioPtr = std::unique_ptr<BIO, Free>;

// Reads the whole file as bytes; nullopt only when it cannot be opened, while an empty file gives
// an empty string.
std::optional<std::string> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Written next to its place and renamed over it, with the given permissions from the start.
bool writeFile(const std::filesystem::path& path, const std::string& data, mode_t mode) {
  // The temp file sits in the same folder as its target, so the rename replaces the target in one
  // step and a reader never sees a half-written file.
  const std::filesystem::path temp = path.string() + ".tmp";
  // mode applies only when the temp file is created; O_TRUNC clears any temp left from an earlier
  // failed write.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  size_t written = 0;
  // Loops because write may take fewer bytes than asked. Zero or an error returns false and leaves
  // the temp file behind.
  while (written < data.size()) {
    ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    written += static_cast<size_t>(n);
  }
  // A failed close counts as a failed write, since buffered data may not have reached the file.
  if (::close(fd) != 0) return false;
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  return !ec;
}

// nullptr when the file is missing or holds no PEM certificate; the text is read first and parsed
// from a memory BIO.
CertPtr loadCert(const std::filesystem::path& path) {
  auto text = readFile(path);
  if (!text) return nullptr;
  BioPtr bio(BIO_new_mem_buf(text->data(), static_cast<int>(text->size())));
  return CertPtr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

KeyPtr loadKey(const std::filesystem::path& path) {
  auto text = readFile(path);
  if (!text) return nullptr;
  BioPtr bio(BIO_new_mem_buf(text->data(), static_cast<int>(text->size())));
  return KeyPtr(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

// Writes PEM into a memory BIO and copies the buffer into a string before the BIO is freed.
std::string pem(X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), cert);
  char* data = nullptr;
  long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(size));
}

// Written unencrypted, with no cipher and no passphrase.
std::string pem(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(size));
}

// Builds one extension from its text form against ctx, which supplies the certificates that hash
// and keyid values are taken from. The extension is freed here on every path.
bool addExtension(X509* cert, X509V3_CTX* ctx, int nid, const char* value) {
  std::unique_ptr<X509_EXTENSION, Free> ext(X509V3_EXT_conf_nid(nullptr, ctx, nid, value));
  return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

// A certificate for `key` named `commonName`, signed by the issuer (self-signed without one).
CertPtr makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey,
                        bool authority) {
  CertPtr cert(X509_new());
  if (!cert) return nullptr;
  // Version value 2 means X.509 v3, which the extensions below require.
  X509_set_version(cert.get(), 2);
  // 127 random bits keep the serial positive and within the 20-byte limit for serial numbers.
  std::unique_ptr<BIGNUM, Free> serial(BN_new());
  if (!serial || !BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) ||
      !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get()))) {
    return nullptr;
  }
  // Valid from an hour ago, so a clock slightly behind still accepts a freshly made certificate.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidDays * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Kestrova sample service"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                             -1, 0);
  // Without an issuer the subject name is also the issuer name, making the certificate
  // self-signed.
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);

  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // For the server certificate, the issuer in ctx is the CA; keyid:always reads the CA's subject
  // key identifier from it.
  X509V3_set_ctx(&ctx, issuer ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
  bool ok = addExtension(cert.get(), &ctx, NID_subject_key_identifier, "hash");
  if (authority) {
    ok = ok && addExtension(cert.get(), &ctx, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") &&
         addExtension(cert.get(), &ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    ok = ok && addExtension(cert.get(), &ctx, NID_basic_constraints, "critical,CA:FALSE") &&
         addExtension(cert.get(), &ctx, NID_key_usage, "critical,digitalSignature") &&
         addExtension(cert.get(), &ctx, NID_ext_key_usage, "serverAuth") &&
         addExtension(cert.get(), &ctx, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
         addExtension(cert.get(), &ctx, NID_authority_key_identifier, "keyid:always");
  }
  // Any extension that fails to build or attach leaves no certificate.
  if (!ok) return nullptr;
  // Signed with SHA-256 by the issuer's key, or by its own key when self-signed.
  if (X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) <= 0) return nullptr;
  return cert;
}

// The files in `folder` form a usable set for at least another day.
bool usable(const CertificateFiles& files) {
  // All three files must load, the server certificate must verify with the CA's public key, and it
  // must match the private key.
  CertPtr ca = loadCert(files.caFile);
  CertPtr cert = loadCert(files.certFile);
  KeyPtr key = loadKey(files.keyFile);
  if (!ca || !cert || !key) return false;
  if (X509_verify(cert.get(), X509_get0_pubkey(ca.get())) != 1) return false;
  if (X509_check_private_key(cert.get(), key.get()) != 1) return false;
  // X509_cmp_time returns above 0 when notAfter lies after 24 hours from now.
  time_t tomorrow = std::time(nullptr) + 24 * 3600;
  return X509_cmp_time(X509_get0_notAfter(cert.get()), &tomorrow) > 0 &&
         X509_cmp_time(X509_get0_notAfter(ca.get()), &tomorrow) > 0;
}

}  // namespace

// Creates the folder first; on each failure, error receives a message and nullopt is returned.
std::optional<CertificateFiles> prepareCertificates(const std::filesystem::path& folder, std::string& error) {
  CertificateFiles files{folder / "ca.pem", folder / "server.pem", folder / "server-key.pem"};
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = "cannot create " + folder.string() + ": " + ec.message();
    return std::nullopt;
  }
  // A usable set is kept, so repeated runs reuse one CA rather than making a new one each time.
  if (usable(files)) return files;

  KeyPtr caKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  KeyPtr serverKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  if (!caKey || !serverKey) {
    error = "cannot make keys";
    return std::nullopt;
  }
  CertPtr ca = makeCertificate(caKey.get(), "Kestrova sample service CA", nullptr, nullptr, true);
  // The server certificate is made only when the CA was.
  CertPtr server = ca ? makeCertificate(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(), false) : nullptr;
  if (!server) {
    error = "cannot make certificates";
    return std::nullopt;
  }
  // The key is written first with mode 0600, then the certificates with 0644. A failure part way
  // can leave a new key beside old certificates; the next call finds them mismatched and makes all
  // three again.
  if (!writeFile(files.keyFile, pem(serverKey.get()), 0600) ||
      !writeFile(files.certFile, pem(server.get()), 0644) || !writeFile(files.caFile, pem(ca.get()), 0644)) {
    error = "cannot write certificates into " + folder.string();
    return std::nullopt;
  }
  return files;
}

}  // namespace sampleservice
