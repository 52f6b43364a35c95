// The user-defaults file reader on arbitrary bytes: it must never crash, and whatever it reads
// must survive being written back and read again, with nothing further lost.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/foundation/UserDefaults.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  bool damaged = false;
  const kit::Value values = kit::UserDefaults::readFileContents(text, &damaged);
  if (!values.is_object()) __builtin_trap();

  bool damagedAgain = true;
  const kit::Value again =
      kit::UserDefaults::readFileContents(kit::UserDefaults::fileContents(values), &damagedAgain);
  if (damagedAgain || again != values) __builtin_trap();
  return 0;
}
