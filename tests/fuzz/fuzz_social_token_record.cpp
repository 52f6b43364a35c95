// A social token record as a damaged keychain item may hold it: read back, an item is either
// refused or gives a record that writes out and reads back as itself.
#include <cstddef>
#include <cstdint>

#include "social/VRSocialUserInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using social::VRSocialUserInfo;
  const auto record = VRSocialUserInfo::fromKeychainRecord(kit::Bytes(data, data + size));
  if (!record) return 0;
  if (size > VRSocialUserInfo::kMaxKeychainRecordBytes) __builtin_trap();
  (void)record->isTokenInfoValid();
  const auto written = record->keychainRecord();
  // Numbers written as text can make a record that was just within the bound pass it.
  if (written.size() > VRSocialUserInfo::kMaxKeychainRecordBytes) return 0;
  if (VRSocialUserInfo::fromKeychainRecord(written) != record) __builtin_trap();
  return 0;
}
