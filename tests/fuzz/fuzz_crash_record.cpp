// Crash record files as a damaged disk or another program may leave them: read back, a file is either
// refused or gives a record whose text is valid UTF-8 in the record's frame and whose time is a
// finite number, a record the statistics store can keep.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/foundation/Json.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/UserDefaults.h"
#include "platform/modules/statistics/VarnoMobStatExceptionHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  const auto record = orbitra::VarnoMobStatExceptionHandler::readRecordFile(content);
  if (!record) return 0;
  const kit::Value* text = kit::memberOf(*record, "c");
  const kit::Value* time = kit::memberOf(*record, "t");
  if (!text || !text->is_string() || !time || !time->is_number()) __builtin_trap();
  const std::string& crash = text->get_ref<const std::string&>();
  if (!kit::isValidUtf8(crash) || !crash.starts_with("Hi \n") || !crash.ends_with(") \n")) __builtin_trap();
  if (!std::isfinite(time->get<double>()) || time->get<double>() < 0) __builtin_trap();
  const kit::Value stored = {{"ex", kit::Value::array({*record})}};
  if (kit::UserDefaults::readFileContents(kit::UserDefaults::fileContents(stored)) != stored)
    __builtin_trap();
  return 0;
}
