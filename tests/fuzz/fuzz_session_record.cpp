// The app's session record as a damaged disk or another program may leave it: read back, a file is
// either refused or gives a well-formed record that writes out and reads back as itself.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "api/SessionRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using kestrova::SessionRecord;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto record = SessionRecord::parse(text);
  if (!record) return 0;
  if (record->triesLeft < 0 || record->triesLeft > SessionRecord::kFullTries) __builtin_trap();
  if (record->uid && record->uid->empty()) __builtin_trap();
  if (record->joinUnwritten && record->joinUnwritten->uid.empty()) __builtin_trap();
  for (const auto& uid : record->endedAccounts) {
    if (uid.empty()) __builtin_trap();
  }
  if (SessionRecord::parse(record->serialized()) != record) __builtin_trap();
  return 0;
}
