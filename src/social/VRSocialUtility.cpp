/*
 * Helpers the SDK's other code calls: the MD5 signature of open-API parameters, percent-escaping
 * and parsing of URL values, an encoder over any 64-character alphabet, device facts (MAC address,
 * machine name mapped to a model and its ppi, reachability), error alerts and bundled pictures.
 * Nearly all of it is stateless. The one shared state is the machine override behind its mutex.
 * hardwareMachine reads it before asking uname, so setHardwareMachine changes what getMachine and
 * getDevicePpi return.
 */
#include "social/VRSocialUtility.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cstdio>
#include <stdexcept>

#include <sys/utsname.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "kit/dispatch/Clock.h"
#include "kit/foundation/Resources.h"
#include "kit/foundation/Text.h"
#include "kit/graphics/ImageCodec.h"
#include "kit/graphics/ImageTransforms.h"
#include "kit/net/Reachability.h"
#include "kit/security/Digest.h"
#include "kit/ui/AlertView.h"

namespace social {

namespace {
// Far enough ahead that nothing expires by it (about the year 4001).
constexpr double kDistantFutureSeconds = 64092211200.0;
}  // namespace

namespace {

// Upper-case digits, so every escape reads as "%2F" and never as "%2f".
constexpr char kUpperHex[] = "0123456789ABCDEF";

// Only ASCII letters are folded; bytes of 128 and above compare as they are. When one text is a
// prefix of the other, the shorter one sorts first: "ab" against "ABC" gives -1.
int compareCaseInsensitive(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto ca = static_cast<unsigned char>(a[i]);
    auto cb = static_cast<unsigned char>(b[i]);
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool isAlphaNumeric(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The high nibble comes first: a space (0x20) becomes "%20".
void appendEscape(std::string& out, unsigned char c) {
  out.push_back('%');
  out.push_back(kUpperHex[c >> 4]);
  out.push_back(kUpperHex[c & 0x0f]);
}

// Returns -1 for any character that is not a hex digit, which unescapeURLValue takes as a broken
// escape.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Empty pieces are kept: "a&&b" gives "a", "", "b", and an empty text gives one empty piece rather
// than none.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// Guards the override, which setHardwareMachine may set from any thread.
std::mutex& machineMutex() {
  static std::mutex mutex;
  return mutex;
}
// When set, it stands in place of uname's machine name for every device lookup.
std::optional<std::string>& machineOverride() {
  static std::optional<std::string> machine;
  return machine;
}

}  // namespace

std::string VRSocialUtility::md5HexDigest(std::string_view text) { return kit::md5Hex(text); }

// Pairs are joined with no separator and the secret is appended last. Only text values take part:
// a number, picture or byte value drops out together with its key. Example: {b:"2", A:"1"} with
// secret "s" digests "A=1b=2s".
std::string VRSocialUtility::generateSig(const Params& params, std::string_view sessionSecret) {
  std::vector<const Params::Entry*> sorted;
  for (const auto& entry : params.entries()) sorted.push_back(&entry);
  // Keys that differ only in case keep a fixed order: byte order breaks the tie.
  std::sort(sorted.begin(), sorted.end(), [](const Params::Entry* a, const Params::Entry* b) {
    const int c = compareCaseInsensitive(a->first, b->first);
    return c != 0 ? c < 0 : a->first < b->first;
  });
  std::string text;
  for (const auto* entry : sorted) {
    if (const auto* value = std::get_if<std::string>(&entry->second)) {
      text += entry->first;
      text += '=';
      text += *value;
    }
  }
  text += sessionSecret;
  return md5HexDigest(text);
}

// If the text cannot be put into the encoding, the result is "", the same as for empty input.
// Alphanumerics and "!$'()*-._~" stay as they are, and every other byte of the encoded form is
// escaped, so a space becomes "%20".
std::string VRSocialUtility::encodeString(std::string_view text, kit::TextEncoding encoding) {
  const auto bytes = kit::encodeText(text, encoding);
  if (!bytes) return "";
  static constexpr std::string_view kKept = "!$'()*-._~";
  std::string out;
  out.reserve(bytes->size() * 3);
  for (unsigned char c : *bytes) {
    if (isAlphaNumeric(c) || kKept.find(static_cast<char>(c)) != std::string_view::npos) {
      out.push_back(static_cast<char>(c));
    } else {
      appendEscape(out, c);
    }
  }
  return out;
}

// Padded output takes four characters for each started group of three bytes: 4 bytes give
// (4+2)/3*4 = 8. Unpadded output rounds the bit count up to whole characters of six bits: 4 bytes
// give (32+5)/6 = 6.
std::size_t VRSocialUtility::baseEncodedLength(std::size_t length, bool padded) {
  if (padded) return (length + 2) / 3 * 4;
  return (length * 8 + 5) / 6;
}

// Returns 0 for a null or empty buffer, an alphabet that is not exactly 64 characters, or a
// destination shorter than baseEncodedLength. The length limit keeps length*8 from overflowing in
// that calculation.
std::size_t VRSocialUtility::baseEncode(const std::uint8_t* src, std::size_t srcLen, std::uint8_t* dest,
                                        std::size_t destLen, std::string_view charset, bool padded) {
  if (!src || srcLen == 0 || !dest || destLen == 0 || charset.size() != 64) return 0;
  if (srcLen > (SIZE_MAX / 8) - 8) return 0;
  const std::size_t needed = baseEncodedLength(srcLen, padded);
  if (destLen < needed) return 0;
  std::size_t out = 0;
  std::size_t i = 0;
  // Each full group of three bytes becomes four characters of six bits each, most significant
  // first.
  for (; i + 3 <= srcLen; i += 3) {
    const std::uint32_t group = (std::uint32_t(src[i]) << 16) | (std::uint32_t(src[i + 1]) << 8) | src[i + 2];
    dest[out++] = static_cast<std::uint8_t>(charset[(group >> 18) & 0x3f]);
    dest[out++] = static_cast<std::uint8_t>(charset[(group >> 12) & 0x3f]);
    dest[out++] = static_cast<std::uint8_t>(charset[(group >> 6) & 0x3f]);
    dest[out++] = static_cast<std::uint8_t>(charset[group & 0x3f]);
  }
  // One leftover byte gives two characters and two give three; padding then fills up to a multiple
  // of four with '='.
  const std::size_t rest = srcLen - i;
  if (rest > 0) {
    std::uint32_t group = std::uint32_t(src[i]) << 16;
    if (rest == 2) group |= std::uint32_t(src[i + 1]) << 8;
    dest[out++] = static_cast<std::uint8_t>(charset[(group >> 18) & 0x3f]);
    dest[out++] = static_cast<std::uint8_t>(charset[(group >> 12) & 0x3f]);
    if (rest == 2) dest[out++] = static_cast<std::uint8_t>(charset[(group >> 6) & 0x3f]);
    if (padded) {
      while (out % 4 != 0) dest[out++] = '=';
    }
  }
  return out;
}

// Allocates exactly the computed length and trims to what was written.
std::optional<kit::Bytes> VRSocialUtility::baseEncode(const std::uint8_t* bytes, std::size_t length,
                                                      std::string_view charset, bool padded) {
  if (!bytes || length == 0 || charset.size() != 64 || length > (SIZE_MAX / 8) - 8) return std::nullopt;
  kit::Bytes out(baseEncodedLength(length, padded));
  const std::size_t written = baseEncode(bytes, length, out.data(), out.size(), charset, padded);
  if (written == 0) return std::nullopt;
  out.resize(written);
  return out;
}

// Standard alphabet with padding. Empty data gives none, because the encoder rejects a zero
// length.
std::optional<std::string> VRSocialUtility::stringByEncodingData(const kit::Bytes& data) {
  const auto encoded = baseEncode(data.data(), data.size(), kStandardBase64Charset, true);
  if (!encoded) return std::nullopt;
  return kit::toString(*encoded);
}

// Only alphanumerics and "-._~" are kept, the unreserved set of RFC 3986.
std::string VRSocialUtility::escapeURLValue(std::string_view text) {
  static constexpr std::string_view kKept = "-._~";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    if (isAlphaNumeric(c) || kKept.find(static_cast<char>(c)) != std::string_view::npos) {
      out.push_back(static_cast<char>(c));
    } else {
      appendEscape(out, c);
    }
  }
  return out;
}

// A '+' stays a '+'. A '%' without two hex digits after it, as in a trailing "%4", makes the whole
// value none, and so does a result that is not valid UTF-8.
std::optional<std::string> VRSocialUtility::unescapeURLValue(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hexValue(text[i + 1]);
    const int lo = hexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  if (!kit::isValidUtf8(out)) return std::nullopt;
  return out;
}

// Pieces with no '=' or with more than one '=' are skipped, so "a=b=c" is skipped. Keys are taken
// as they are, without unescaping, and a later duplicate key overwrites the earlier one.
std::map<std::string, std::string> VRSocialUtility::parseURLParams(std::string_view query) {
  std::map<std::string, std::string> params;
  for (std::string_view piece : split(query, '&')) {
    const auto parts = split(piece, '=');
    if (parts.size() != 2) continue;
    auto value = unescapeURLValue(parts[1]);
    // A value whose escapes do not decode is no value: the pair is dropped.
    if (!value) continue;
    params[std::string(parts[0])] = std::move(*value);
  }
  return params;
}

// Finds the first place "param=" appears, wherever it starts, and takes the value up to the next
// '&' or the end, unescaped.
std::optional<std::string> VRSocialUtility::getValueStringFromUrl(std::string_view url, std::string_view param) {
  const std::string needle = std::string(param) + "=";
  const size_t at = url.find(needle);
  if (at == std::string_view::npos) return std::nullopt;
  const size_t start = at + needle.size();
  const size_t end = url.find('&', start);
  return unescapeURLValue(url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

// Values are escaped and keys are not. With no parameters the result is still the base followed by
// "?".
std::string VRSocialUtility::generateURL(std::string_view base,
                                         const std::vector<std::pair<std::string, std::string>>& params) {
  std::string query;
  for (const auto& [key, value] : params) {
    if (!query.empty()) query += '&';
    query += key + "=" + escapeURLValue(value);
  }
  return std::string(base) + "?" + query;
}

// std::stoll skips leading blanks and reads leading digits, so "3600abc" reads 3600. Text that
// stoll cannot read, or that is too large for it, reads as 0, and 0 means no expiry. Any other
// value counts from now, so a negative one gives a date in the past.
std::optional<kit::Date> VRSocialUtility::getDateFromString(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  // The integer value as a number reader takes it: leading digits, nothing readable reads 0.
  long long seconds = 0;
  try {
    seconds = std::stoll(*text);
  } catch (const std::exception&) {
    seconds = 0;
  }
  if (seconds == 0) return kit::Date::withTimeIntervalSince1970(kDistantFutureSeconds);
  return kit::Date::withTimeIntervalSince1970(kit::clock().timeIntervalSince1970() + static_cast<double>(seconds));
}

// Takes the first non-loopback link-layer interface whose address is six bytes long. The result is
// twelve upper-case hex digits with no separators; it is none if no interface qualifies.
std::optional<std::string> VRSocialUtility::getMacAddress() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  std::optional<std::string> found;
  for (ifaddrs* entry = list; entry && !found; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET) continue;
    if (entry->ifa_flags & IFF_LOOPBACK) continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    if (link->sll_halen != 6) continue;
    // Each snprintf of size 3 writes two digits and a terminator, which the next pair overwrites;
    // the last terminator falls at index 12.
    char text[13];
    for (int i = 0; i < 6; ++i) std::snprintf(text + 2 * i, 3, "%02X", link->sll_addr[i]);
    found = std::string(text, 12);
  }
  freeifaddrs(list);
  return found;
}

// Phone and iPod names match by prefix; pad names must match exactly. Anything else, including an
// empty name, gives "other".
std::string VRSocialUtility::modelNameForMachine(std::string_view machine) {
  auto is = [&](std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), machine) != names.end();
  };
  if (is({"i386", "x86_64"})) return "Simulator";
  if (machine.starts_with("iPhone2")) return "iPhone3GS";
  if (machine.starts_with("iPhone3")) return "iPhone4";
  if (machine.starts_with("iPhone4")) return "iPhone4s";
  if (machine.starts_with("iPhone5")) return "iPhone5";
  if (machine.starts_with("iPhone6")) return "iPhone5s";
  if (machine.starts_with("iPod4")) return "iPodTouch4";
  if (machine.starts_with("iPod5")) return "iPodTouch5";
  if (is({"iPad2,1", "iPad2,2", "iPad2,3", "iPad2,4"})) return "iPad2";
  if (is({"iPad2,5", "iPad2,6", "iPad2,7"})) return "iPadmini";
  if (is({"iPad3,4", "iPad3,5", "iPad3,6"})) return "iPad4";
  if (is({"iPad3,1", "iPad3,2", "iPad3,3"})) return "iPad3";
  if (is({"iPad4,1", "iPad4,2"})) return "iPad5";
  if (is({"iPad4,4", "iPad4,5"})) return "iPadmini2";
  return "other";
}

// Returns 0 for "other" and for every model not listed.
int VRSocialUtility::ppiForModelName(std::string_view model) {
  auto is = [&](std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), model) != names.end();
  };
  if (is({"iPhone3GS", "iPadmini"})) return 163;
  if (is({"iPhone4", "iPhone4s", "iPhone5", "iPhone5s", "iPadmini2", "iPodTouch4", "iPodTouch5"})) return 326;
  if (is({"iPad2"})) return 132;
  if (is({"iPad3", "iPad4", "iPad5"})) return 264;
  return 0;
}

// The lock is released before uname is called. A failing uname gives "", which getMachine maps to
// "other".
std::string VRSocialUtility::hardwareMachine() {
  {
    std::lock_guard lock(machineMutex());
    if (machineOverride()) return *machineOverride();
  }
  struct utsname name {};
  if (::uname(&name) != 0) return "";
  return name.machine;
}

void VRSocialUtility::setHardwareMachine(std::optional<std::string> machine) {
  std::lock_guard lock(machineMutex());
  machineOverride() = std::move(machine);
}

std::string VRSocialUtility::getMachine() { return modelNameForMachine(hardwareMachine()); }

int VRSocialUtility::getDevicePpi() { return ppiForModelName(getMachine()); }

// No flags means no network. A reachable address that still needs a connection to be set up also
// counts as none.
bool VRSocialUtility::isExistenceNetwork() {
  const auto flags = kit::Reachability::flagsForAnyAddress();
  if (!flags) return false;
  if (!(*flags & kit::Reachability::kReachable)) return false;
  return !(*flags & kit::Reachability::kConnectionRequired);
}

std::string VRSocialUtility::errorAlertMessage(const kit::Error& error) {
  return "错误ID:" + std::to_string(error.code) + "\n错误信息:" + error.localizedDescription;
}

// The alert has no delegate: its single button only dismisses it.
void VRSocialUtility::showErrorAlertWithError(const kit::Error& error) {
  auto alert = std::make_shared<kit::AlertView>(kit::Asker::app(false), "发生错误", errorAlertMessage(error),
                                                std::weak_ptr<kit::AlertViewDelegate>(), "确定");
  alert->show();
}

// Rejects empty names, an absolute file path, and any ".." part in either name. The bundle must be
// an existing folder among the package's pictures. A missing folder returns none quietly; a file
// that fails to load is reported, then returned as none.
std::optional<kit::Image> VRSocialUtility::getSourceImage(std::string_view fileName, std::string_view bundleName) {
  if (fileName.empty() || bundleName.empty()) return std::nullopt;
  const std::filesystem::path relative(fileName);
  for (const auto& part : relative) {
    if (part == ".." || relative.is_absolute()) return std::nullopt;
  }
  // The bundle is a folder among the package's pictures.
  const std::filesystem::path bundle(bundleName);
  if (bundle.is_absolute()) return std::nullopt;
  for (const auto& part : bundle) {
    if (part == "..") return std::nullopt;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(kit::imagePath(std::string(bundleName)), ec)) return std::nullopt;
  auto image = kit::loadImageFile(kit::imagePath(std::string(bundleName)) / relative, 1.0);
  if (!image) kit::reportMissingImage(std::string(bundleName) + "/" + std::string(fileName));
  return image;
}

kit::Image VRSocialUtility::imageWithImageSimple(const kit::Image& image, kit::Size size) {
  return kit::resized(image, size, 1.0);
}

// Checks the first four bytes for "GIF8", the start that both GIF87a and GIF89a share; shorter
// data is never a GIF.
bool VRSocialUtility::isGifImage(const kit::Bytes& data) {
  return data.size() >= 4 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F' && data[3] == '8';
}

}  // namespace social
