#pragma once
// The social SDK's toolbox: signing, form escaping, Base64, query parsing, the device model and its
// screen density, the network test, the standard error alert and image helpers. No state, except a
// stand-in for the phone's hardware model string that the simulator and tests may set.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/foundation/Bytes.h"
#include "kit/foundation/Dates.h"
#include "kit/foundation/Error.h"
#include "kit/foundation/Geometry.h"
#include "kit/graphics/Image.h"
#include "kit/net/TextEncoding.h"
#include "social/VRSocialTypes.h"

namespace social {

class VRSocialUtility {
 public:
  static constexpr std::string_view kStandardBase64Charset =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

  // MD5 of the text values (numbers, pictures and data are left out) as key=value in
  // case-insensitive key order, with nothing between pairs, followed by the secret.
  static std::string generateSig(const Params& params, std::string_view sessionSecret);
  // 32 lower-case hexadecimal digits of the MD5 of the text's bytes.
  static std::string md5HexDigest(std::string_view text);

  // A form value with every character escaped but letters, digits and ! $ ' ( ) * - . _ ~
  // (upper-case escapes of the bytes in `encoding`). Text the encoding cannot hold gives "".
  static std::string encodeString(std::string_view text, kit::TextEncoding encoding = kit::TextEncoding::kUTF8);

  // Standard padded Base64 of the bytes; none for empty data.
  static std::optional<std::string> stringByEncodingData(const kit::Bytes& data);
  // Encodes with a 64-character alphabet; none for empty input or a bad alphabet.
  static std::optional<kit::Bytes> baseEncode(const std::uint8_t* bytes, std::size_t length,
                                              std::string_view charset, bool padded);
  // Writes into `dest`; the count written, 0 on bad arguments (no input, no or too small output
  // buffer, an alphabet that is not 64 characters).
  static std::size_t baseEncode(const std::uint8_t* src, std::size_t srcLen, std::uint8_t* dest,
                                std::size_t destLen, std::string_view charset, bool padded);
  // Characters `length` bytes encode to.
  static std::size_t baseEncodedLength(std::size_t length, bool padded);

  // Pairs of a query or fragment: split at "&" then "="; a piece that does not give exactly two parts
  // is dropped, values are percent-unescaped (a malformed escape drops the pair), later keys win.
  static std::map<std::string, std::string> parseURLParams(std::string_view query);
  // Percent-escaping of a URL value in UTF-8, where the reserved characters !*'();:@&=+$,/?%#[] are
  // escaped too.
  static std::string escapeURLValue(std::string_view text);
  // Percent-unescaped text; none for a malformed escape or bytes that are not UTF-8.
  static std::optional<std::string> unescapeURLValue(std::string_view text);
  // The value after the first "name=" anywhere in `url`, up to the next "&" or the end, unescaped;
  // none when "name=" is absent or its escapes do not decode.
  static std::optional<std::string> getValueStringFromUrl(std::string_view url, std::string_view param);
  // "base?k=v&k=v" in the pairs' own order: keys as they stand, values escaped as escapeURLValue.
  // A "?" already in `base` is not looked for.
  static std::string generateURL(std::string_view base,
                                 const std::vector<std::pair<std::string, std::string>>& params);
  // The integer value of `text` as seconds from now; the distant future for 0; none for no text.
  static std::optional<kit::Date> getDateFromString(const std::optional<std::string>& text);
  // The link-layer address of the first network interface that has one (not the loopback), as 12
  // uppercase hexadecimal digits; none when there is none.
  static std::optional<std::string> getMacAddress();

  // The model name for a hardware machine string, and the density of a model.
  static std::string modelNameForMachine(std::string_view machine);
  static int ppiForModelName(std::string_view model);
  // The running device's model name and density.
  static std::string getMachine();
  static int getDevicePpi();
  // The hardware machine string: the one set below, else this machine's (uname).
  static std::string hardwareMachine();
  // Plays the hardware of a phone (none: this machine's again).
  static void setHardwareMachine(std::optional<std::string> machine);

  // True when the internet is reachable.
  static bool isExistenceNetwork();

  // The alert "发生错误" with "错误ID:%d\n错误信息:%@" and one "确定" button.
  static void showErrorAlertWithError(const kit::Error& error);
  static std::string errorAlertMessage(const kit::Error& error);

  // An image from a bundle folder of the package's resources; none when the bundle, the name or the
  // file is missing, or the name would leave the bundle.
  static std::optional<kit::Image> getSourceImage(std::string_view fileName, std::string_view bundleName);
  // The image stretched into exactly `size` points at scale 1.
  static kit::Image imageWithImageSimple(const kit::Image& image, kit::Size size);
  // GIF87a or GIF89a data.
  static bool isGifImage(const kit::Bytes& data);
};

}  // namespace social
