/*
 * Both public calls share one helper. It picks the AES variant from the key length, runs mbed
 * TLS's one-shot CBC call in the given direction and padding mode, and trims the output to what
 * was written.
 */
#include "kit/security/Aes.h"

#include <mbedtls/cipher.h>

#include <algorithm>

namespace kit {

namespace {

std::optional<Bytes> crypt(const Bytes& data, const Bytes& key, const Bytes& iv, AesPadding padding,
                           mbedtls_operation_t operation) {
  mbedtls_cipher_type_t type;
  switch (key.size()) {
    case 16:
      type = MBEDTLS_CIPHER_AES_128_CBC;
      break;
    case 24:
      type = MBEDTLS_CIPHER_AES_192_CBC;
      break;
    case 32:
      type = MBEDTLS_CIPHER_AES_256_CBC;
      break;
    default:
      return std::nullopt;
  }
  if (iv.size() != kAesBlockSize) return std::nullopt;

  mbedtls_cipher_context_t ctx;
  mbedtls_cipher_init(&ctx);
  // One spare block of room, because PKCS#7 encryption always adds up to a whole block: for
  // example, 32 bytes of data become 48.
  Bytes out(data.size() + kAesBlockSize);
  std::size_t length = 0;
  int rc = mbedtls_cipher_setup(&ctx, mbedtls_cipher_info_from_type(type));
  if (rc == 0) rc = mbedtls_cipher_setkey(&ctx, key.data(), static_cast<int>(key.size() * 8), operation);
  if (rc == 0) {
    rc = mbedtls_cipher_set_padding_mode(
        &ctx, padding == AesPadding::pkcs7 ? MBEDTLS_PADDING_PKCS7 : MBEDTLS_PADDING_NONE);
  }
  if (rc == 0)
    rc = mbedtls_cipher_crypt(&ctx, iv.data(), iv.size(), data.data(), data.size(), out.data(), &length);
  // The context is freed before anything is returned, whichever step failed.
  mbedtls_cipher_free(&ctx);
  if (rc != 0) return std::nullopt;
  // PKCS#7 decryption strips the padding, so the output can be shorter than the input.
  out.resize(length);
  return out;
}

}  // namespace

std::optional<Bytes> aesCbcEncrypt(const Bytes& data, const Bytes& key, const Bytes& iv, AesPadding padding) {
  return crypt(data, key, iv, padding, MBEDTLS_ENCRYPT);
}

std::optional<Bytes> aesCbcDecrypt(const Bytes& data, const Bytes& key, const Bytes& iv, AesPadding padding) {
  return crypt(data, key, iv, padding, MBEDTLS_DECRYPT);
}

Bytes zeroFilled(const Bytes& bytes, std::size_t size) {
  Bytes out(size, 0);
  // Copies min(size, length) bytes. A 5-byte text cut to 16 keeps its 5 bytes followed by 11
  // zeros; a 20-byte text keeps its first 16.
  std::copy_n(bytes.begin(), std::min(size, bytes.size()), out.begin());
  return out;
}

}  // namespace kit
