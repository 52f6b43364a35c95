// Bytes a server sends, read in every text encoding the app accepts: nothing may crash, and what
// decodes is valid UTF-8 that converts back, whole or not at all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kit/net/TextEncoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (auto encoding : {kit::TextEncoding::kUTF8, kit::TextEncoding::kGB18030, kit::TextEncoding::kGBK,
                        kit::TextEncoding::kISOLatin1}) {
    const auto text = kit::decodeText(bytes, encoding);
    if (!text) continue;
    if (!kit::decodeText(*text, kit::TextEncoding::kUTF8)) std::abort();
    // GB18030 and UTF-8 hold every character, so their text always goes back.
    const auto back = kit::encodeText(*text, encoding);
    if (encoding != kit::TextEncoding::kGBK && encoding != kit::TextEncoding::kISOLatin1 && !back)
      std::abort();
    // Whatever encodes, encodes whole: no character is dropped on the way.
    if (back && kit::decodeText(*back, encoding) != text) std::abort();
  }
  return 0;
}
