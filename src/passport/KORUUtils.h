#pragma once
// Small helpers of the passport library: login-model conversion, the device-id cipher, the device
// description, and the ids and paths of cached login pages.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/foundation/Bytes.h"
#include "passport/KORULoginModel.h"

namespace koru {

class KORUUtils {
 public:
  // Copy the eight common fields into a new model of the other class; null stays null.
  static std::shared_ptr<KORUTOLoginModel> transferLoginModelFromAPIModel(const KORULoginModel* model);
  static std::shared_ptr<KORULoginModel> apiModelFromTransferLoginModel(const KORULoginModel* model);

  // AES-128 (key and IV derived from the secret key) of "<Base64 id>.<md5(Base64 id + key)>",
  // zero-padded, as Base64 text. None on a cipher failure.
  static std::optional<std::string> encryptDeviceId(std::string_view deviceId, std::string_view secretKey);
  // Zero bytes appended up to a whole number of 16-byte blocks.
  static kit::Bytes paddingBlock(const kit::Bytes& data);
  // "os_version=...&os_type=...&brand_model=..." of this device.
  static std::string deviceInfo();

  // host[:port]/path, with ".html" added to a path longer than four characters that lacks it.
  static std::optional<std::string> moduleIdForURL(std::string_view url);
  // The module's file under the Documents folder.
  static std::optional<std::string> pathForModuleId(const std::optional<std::string>& moduleId);
  // The id's parts joined by "_", a final ".html" dropped.
  static std::string bundleModuleNameForModuleId(std::string_view moduleId);
  // scheme://host[:port]/path without query and fragment; none when a part is missing.
  static std::optional<std::string> purifyURL(std::string_view url);
  static std::optional<std::string> pathForURL(std::string_view url);
  static std::string bundleModuleNameForURL(std::string_view url);
  static bool checkPhoneNumberValib(std::string_view) { return true; }
};

}  // namespace koru
