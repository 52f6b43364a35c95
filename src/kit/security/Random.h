#pragma once
// Cryptographic random numbers from one process-wide CTR_DRBG generator, seeded from the system's
// entropy sources on first use (and again in a forked child). Safe to call from any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "kit/foundation/Bytes.h"

namespace kit {

// None only when the generator cannot be seeded.
std::optional<Bytes> randomBytes(std::size_t count);

// `length` characters drawn uniformly from `alphabet` (1 to 256 characters); none for another alphabet.
std::optional<std::string> randomString(std::size_t length, std::string_view alphabet);

// The generator in the form mbed TLS calls take (`f_rng`, with any `p_rng`).
int randomForMbedtls(void* unused, unsigned char* output, std::size_t length);

}  // namespace kit
