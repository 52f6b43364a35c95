#pragma once
// A throw-away RSA key pair for the passport tests: a self-signed certificate and its private key,
// as the passport server would hold them.
#include <gtest/gtest.h>
#include <mbedtls/pk.h>
#include <mbedtls/x509_crt.h>

#include <filesystem>
#include <string>

#include "kit/foundation/FileIO.h"
#include "kit/security/Random.h"

namespace passporttest {

// The certificate in PEM; the private key in a PEM file under the given folder.
struct TestKeyPair {
  std::string certPem;
  std::filesystem::path keyFile;
};

inline TestKeyPair makeKeyPair(const std::filesystem::path& folder, unsigned bits = 1024) {
  TestKeyPair pair;
  mbedtls_pk_context key;
  mbedtls_pk_init(&key);
  mbedtls_x509write_cert cert;
  mbedtls_x509write_crt_init(&cert);
  mbedtls_mpi serial;
  mbedtls_mpi_init(&serial);
  unsigned char buffer[8192];
  bool ok = mbedtls_pk_setup(&key, mbedtls_pk_info_from_type(MBEDTLS_PK_RSA)) == 0 &&
            mbedtls_rsa_gen_key(mbedtls_pk_rsa(key), kit::randomForMbedtls, nullptr, bits, 65537) == 0;
  if (ok) {
    mbedtls_mpi_lset(&serial, 7);
    mbedtls_x509write_crt_set_subject_key(&cert, &key);
    mbedtls_x509write_crt_set_issuer_key(&cert, &key);
    mbedtls_x509write_crt_set_subject_name(&cert, "CN=passport test");
    mbedtls_x509write_crt_set_issuer_name(&cert, "CN=passport test");
    mbedtls_x509write_crt_set_serial(&cert, &serial);
    mbedtls_x509write_crt_set_validity(&cert, "20200101000000", "20400101000000");
    mbedtls_x509write_crt_set_md_alg(&cert, MBEDTLS_MD_SHA256);
    ok = mbedtls_x509write_crt_pem(&cert, buffer, sizeof buffer, kit::randomForMbedtls, nullptr) == 0;
  }
  if (ok) pair.certPem = reinterpret_cast<char*>(buffer);
  if (ok && mbedtls_pk_write_key_pem(&key, buffer, sizeof buffer) == 0) {
    pair.keyFile = folder / "key.pem";
    kit::writeFileAtomically(pair.keyFile, reinterpret_cast<char*>(buffer));
  }
  mbedtls_mpi_free(&serial);
  mbedtls_x509write_crt_free(&cert);
  mbedtls_pk_free(&key);
  EXPECT_FALSE(pair.certPem.empty());
  return pair;
}

}  // namespace passporttest
