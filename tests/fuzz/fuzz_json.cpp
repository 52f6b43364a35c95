// Feeds arbitrary bytes to the shared JSON reader and the number readings of what it gives.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/foundation/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool fragments : {false, true}) {
    const auto value = kit::parseJson(text, fragments);
    if (!value) continue;
    // Whatever was accepted can be walked, read as numbers and written again.
    if (kit::valueNestsTooDeep(*value)) __builtin_trap();
    (void)kit::integerOf(*value);
    (void)kit::int32Of(*value);
    (void)kit::doubleOf(*value);
    (void)kit::exactIntegerOf(*value);
    if (value->is_object()) {
      for (const auto& [key, member] : value->items()) {
        (void)kit::integerOf(kit::memberOf(*value, key));
        (void)kit::exactIntegerOf(member);
        // A result code is never 0 unless the value is exactly a zero.
        if (kit::resultCodeOf(member) == 0 && !(member.is_number() && member == 0) && member != "0" && member != "-0")
          __builtin_trap();
      }
    }
    (void)value->dump(-1, ' ', false, kit::Value::error_handler_t::replace);
  }
  (void)kit::exactIntegerOfText(text);
  if (kit::resultCodeOfText(text) == 0 && text != "0" && text != "-0") __builtin_trap();
  return 0;
}
