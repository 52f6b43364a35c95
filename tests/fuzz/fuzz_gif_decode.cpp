// Outside bytes through the image decoder as they come from the network or a file; whatever they
// are, decoding ends in an image whose pixels match its size, or in an error, never a crash, and
// never holds more than the memory cap by the decoder's own accounting.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/graphics/ImageCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Only this format's inputs: a PNG or JPEG found by mutation is the other targets' business.
  if (kit::sniffImageFormat(bytes) != kit::ImageFormat::Gif) return -1;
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
