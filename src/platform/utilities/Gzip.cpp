/*
 * Compresses and decompresses whole gzip streams with zlib, growing the output by 16 KiB chunks
 * until the stream ends. Each function gives none unless zlib reports the end of the stream.
 */
#include "platform/utilities/Gzip.h"

#include <zlib.h>

namespace orbitra {

namespace {
constexpr std::size_t kChunk = 16384;
// Window bits 31 is 15 plus 16, which makes zlib write and expect a gzip header and trailer
// instead of the zlib wrapper.
constexpr int kGzipWindowBits = 31;
}  // namespace

std::optional<kit::Bytes> gzipDeflate(std::string_view data) {
  // Empty input gives an empty buffer, not a gzip stream of nothing.
  if (data.empty()) return kit::Bytes{};
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    return std::nullopt;
  }
  kit::Bytes out;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  int status = Z_OK;
  while (status == Z_OK) {
    const std::size_t produced = out.size();
    out.resize(produced + kChunk);
    stream.next_out = out.data() + produced;
    stream.avail_out = static_cast<uInt>(kChunk);
    status = deflate(&stream, Z_FINISH);
    // Trims the buffer to what deflate actually wrote. Z_OK means more output is pending, so the
    // loop takes another chunk.
    out.resize(produced + (kChunk - stream.avail_out));
  }
  deflateEnd(&stream);
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

std::optional<kit::Bytes> gzipInflate(std::string_view data) {
  z_stream stream{};
  if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) return std::nullopt;
  kit::Bytes out;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  int status = Z_OK;
  while (status == Z_OK) {
    const std::size_t produced = out.size();
    out.resize(produced + kChunk);
    stream.next_out = out.data() + produced;
    stream.avail_out = static_cast<uInt>(kChunk);
    status = inflate(&stream, Z_NO_FLUSH);
    out.resize(produced + (kChunk - stream.avail_out));
    // With no input left, Z_BUF_ERROR means the stream was cut short. Leaving here makes the
    // result none instead of looping forever.
    if (status == Z_BUF_ERROR && stream.avail_in == 0) break;
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

}  // namespace orbitra
