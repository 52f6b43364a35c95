#pragma once
// gzip compression of upload bodies (zlib, window bits 31, default level).

#include <optional>
#include <string_view>

#include "kit/foundation/Bytes.h"

namespace orbitra {

// Empty input comes back empty; none when zlib fails.
std::optional<kit::Bytes> gzipDeflate(std::string_view data);
// The inflated bytes of a gzip stream; none when it is not one.
std::optional<kit::Bytes> gzipInflate(std::string_view data);

}  // namespace orbitra
