// A server's certificate, checked for a host name: the first byte is the name's length, the name
// follows, the rest is the certificate. Nothing may crash, and a name holding a NUL or a '*' never
// matches.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kit/security/Certificate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t nameLength = std::min<size_t>(data[0], size - 1);
  const std::string_view name(reinterpret_cast<const char*>(data + 1), nameLength);
  const kit::Bytes der(data + 1 + nameLength, data + size);
  const auto certificate = kit::Certificate::parse(der);
  if (!certificate) return 0;
  // The certificate is its own anchor: only the name decides.
  const auto trust = certificate->verify(*certificate, name);
  const bool unmatchable =
      name.find('\0') != std::string_view::npos || name.find('*') != std::string_view::npos;
  if (unmatchable && trust.failure == kit::TrustFailure::none) std::abort();
  return 0;
}
