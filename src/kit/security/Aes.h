#pragma once
// AES in CBC mode. The key length picks the variant: 16 bytes AES-128, 24 AES-192, 32 AES-256.

#include <cstddef>
#include <optional>

#include "kit/foundation/Bytes.h"

namespace kit {

enum class AesPadding {
  pkcs7,  // encryption pads to a whole block; decryption checks and removes the padding
  none,   // the data must already be a whole number of 16-byte blocks; nothing is added or removed
};

inline constexpr std::size_t kAesBlockSize = 16;

// None for a key of another length, an IV that is not 16 bytes, data that is not whole blocks where
// whole blocks are needed, or (decrypting with pkcs7) padding that does not check out.
std::optional<Bytes> aesCbcEncrypt(const Bytes& data, const Bytes& key, const Bytes& iv,
                                   AesPadding padding = AesPadding::pkcs7);
std::optional<Bytes> aesCbcDecrypt(const Bytes& data, const Bytes& key, const Bytes& iv,
                                   AesPadding padding = AesPadding::pkcs7);

// The first `size` bytes of `bytes`, zero-filled when it is shorter: how a key or IV is cut from a
// text of another length.
Bytes zeroFilled(const Bytes& bytes, std::size_t size);

}  // namespace kit
