/*
 * Hands out cryptographic random bytes from one CTR_DRBG generator shared by the whole process and
 * seeded lazily. Every entry point goes through generator().fill, which takes the generator's
 * mutex, seeds on first use or after the process id changes, and then draws the output in pieces.
 * randomString builds on randomBytes by rejection sampling, and randomForMbedtls lets mbed TLS
 * calls draw from the same generator.
 */
#include "kit/security/Random.h"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

namespace kit {

namespace {

constexpr std::string_view kPersonalization = "kestrova-kit-random";
constexpr int kSeedFailed = -1;

class Generator {
 public:
  // Only sets up the contexts, so building the generator cannot fail; seeding waits for the first
  // fill.
  Generator() {
    mbedtls_entropy_init(&entropy_);
    mbedtls_ctr_drbg_init(&drbg_);
  }

  int fill(unsigned char* output, std::size_t length) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!ensureSeeded()) return kSeedFailed;
    while (length > 0) {
      // Each DRBG request is capped at MBEDTLS_CTR_DRBG_MAX_REQUEST bytes, so longer requests are
      // split; a nonzero mbed TLS code is returned as it is, and the output may then be only
      // partly filled.
      const std::size_t chunk = std::min<std::size_t>(length, MBEDTLS_CTR_DRBG_MAX_REQUEST);
      if (int rc = mbedtls_ctr_drbg_random(&drbg_, output, chunk); rc != 0) return rc;
      output += chunk;
      length -= chunk;
    }
    return 0;
  }

 private:
  // A forked child would otherwise repeat its parent's stream, so a new process id reseeds.
  bool ensureSeeded() {
    const pid_t pid = getpid();
    if (seeded_ && pid == seededPid_) return true;
    int rc;
    if (!seeded_) {
      rc = mbedtls_ctr_drbg_seed(&drbg_, mbedtls_entropy_func, &entropy_,
                                 reinterpret_cast<const unsigned char*>(kPersonalization.data()),
                                 kPersonalization.size());
    } else {
      rc = mbedtls_ctr_drbg_reseed(&drbg_, reinterpret_cast<const unsigned char*>(&pid), sizeof pid);
    }
    if (rc != 0) return false;
    seeded_ = true;
    seededPid_ = pid;
    return true;
  }

  std::mutex mutex_;
  mbedtls_entropy_context entropy_;
  mbedtls_ctr_drbg_context drbg_;
  bool seeded_ = false;
  pid_t seededPid_ = 0;
};

// Never destroyed, so threads still running at exit can draw from it.
Generator& generator() {
  static Generator* instance = new Generator;
  return *instance;
}

}  // namespace

std::optional<Bytes> randomBytes(std::size_t count) {
  Bytes out(count);
  // A zero count never touches the generator, so it gives an empty Bytes even when seeding would
  // fail.
  if (count > 0 && generator().fill(out.data(), out.size()) != 0) return std::nullopt;
  return out;
}

std::optional<std::string> randomString(std::size_t length, std::string_view alphabet) {
  if (alphabet.empty() || alphabet.size() > 256) return std::nullopt;
  // Bytes at or above the largest multiple of the alphabet size are redrawn, so every character is
  // equally likely.
  const std::size_t limit = 256 - 256 % alphabet.size();
  // E.g. a 62-character alphabet gives limit 248, so bytes 248 to 255 are dropped and drawn again;
  // each batch asks for 8 bytes more than are still needed, to absorb some of those rejections.
  std::string out;
  out.reserve(length);
  while (out.size() < length) {
    auto bytes = randomBytes(length - out.size() + 8);
    if (!bytes) return std::nullopt;
    for (std::uint8_t b : *bytes) {
      if (b < limit && out.size() < length) out.push_back(alphabet[b % alphabet.size()]);
    }
  }
  return out;
}

int randomForMbedtls(void*, unsigned char* output, std::size_t length) {
  return length == 0 ? 0 : generator().fill(output, length);
}

}  // namespace kit
