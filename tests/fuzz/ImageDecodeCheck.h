#pragma once
// Outside bytes through the image decoder as they come from the network or a file; whatever they
// are, decoding ends in an image whose pixels match its size, or in an error, never a crash, and
// never holds more than the memory cap by the decoder's own accounting. Each image fuzz target
// takes only its own format's inputs: another format found by mutation is another target's business.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/graphics/ImageCodec.h"

namespace fuzzsupport {

inline int checkImageDecode(const std::uint8_t* data, std::size_t size, kit::ImageFormat format) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (kit::sniffImageFormat(bytes) != format) return -1;
  kit::Error error;
  kit::DecodeStats stats;
  const auto image = kit::decodeImage(bytes, 2.0, &error, &stats);
  if (stats.peakBytes > kit::kMaxDecodeMemory) __builtin_trap();
  if (image) {
    const auto pixels =
        static_cast<std::size_t>(image->pixelWidth()) * static_cast<std::size_t>(image->pixelHeight());
    if (image->pixelWidth() <= 0 || image->pixelHeight() <= 0 || image->pixels().size() != pixels)
      __builtin_trap();
    if (stats.peakBytes < pixels * sizeof(std::uint32_t)) __builtin_trap();  // the pixels are counted
  } else if (error.domain.empty()) {
    __builtin_trap();  // a refusal always says why
  }
  return 0;
}

}  // namespace fuzzsupport
