// PNG bytes from outside through the image decoder (see ImageDecodeCheck.h).

#include "fuzz/ImageDecodeCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzsupport::checkImageDecode(data, size, kit::ImageFormat::Png);
}
