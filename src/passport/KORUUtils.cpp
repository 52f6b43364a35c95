/*
 * Derives local file paths, module names and bare addresses from page addresses, copies account
 * fields between the two login model kinds, and builds the encrypted device id. Address work goes
 * through splitURL, which yields scheme, host, optional port and path without the query or
 * fragment. withHtml and endsWithHtmlIgnoringCase add or detect the ".html" suffix.
 */
#include "passport/KORUUtils.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cctype>

#include "kit/foundation/AppFolders.h"
#include "kit/security/Base64.h"
#include "passport/KORUAES.h"
#include "passport/KORUStrings.h"

namespace koru {

namespace {

struct URLParts {
  std::string scheme;
  std::string host;
  std::string port;  // empty when the address names none
  std::string path;
};

// Splits scheme://[user@]host[:port]/path?query#fragment; none without "://".
std::optional<URLParts> splitURL(std::string_view url) {
  auto schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) return std::nullopt;
  URLParts parts;
  parts.scheme = std::string(url.substr(0, schemeEnd));
  std::string_view rest = url.substr(schemeEnd + 3);
  auto cut = rest.find_first_of("?#");
  if (cut != std::string_view::npos) rest = rest.substr(0, cut);
  auto slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  parts.path = slash == std::string_view::npos ? std::string() : std::string(rest.substr(slash));
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  auto colon = authority.rfind(':');
  if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
    parts.port = std::string(authority.substr(colon + 1));
    authority = authority.substr(0, colon);
  }
  parts.host = std::string(authority);
  return parts;
}

bool endsWithHtmlIgnoringCase(std::string_view path) {
  if (path.size() < 5) return false;
  std::string tail(path.substr(path.size() - 5));
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return tail == ".html";
}

std::string withHtml(std::string path) {
  // Only paths longer than four characters get the suffix, so "/login" becomes "/login.html" while
  // "/a" and "" stay as they are.
  if (path.size() > 4 && !endsWithHtmlIgnoringCase(path)) path += ".html";
  return path;
}

std::string hostAndPort(const URLParts& parts) {
  return parts.port.empty() ? parts.host : parts.host + ":" + parts.port;
}

// The account fields both model kinds carry; nothing else crosses between them.
template <class Model>
std::shared_ptr<Model> copyAccount(const KORULoginModel* model) {
  // A null model gives null.
  if (!model) return nullptr;
  auto out = std::make_shared<Model>();
  out->vruss = model->vruss;
  out->displayname = model->displayname;
  out->ptoken = model->ptoken;
  out->stoken = model->stoken;
  out->uid = model->uid;
  out->uname = model->uname;
  out->app = model->app;
  out->oauthType = model->oauthType;
  return out;
}

}  // namespace

std::shared_ptr<KORUTOLoginModel> KORUUtils::transferLoginModelFromAPIModel(const KORULoginModel* model) {
  return copyAccount<KORUTOLoginModel>(model);
}

std::shared_ptr<KORULoginModel> KORUUtils::apiModelFromTransferLoginModel(const KORULoginModel* model) {
  return copyAccount<KORULoginModel>(model);
}

std::optional<std::string> KORUUtils::encryptDeviceId(std::string_view deviceId, std::string_view secretKey) {
  // The plaintext is base64(id) + "." + md5(base64(id) + secret), zero-padded to whole 16-byte
  // blocks. The result is the cipher bytes returned as a string, or none when encryption fails.
  const std::string b = kit::base64Encode(deviceId);
  const std::string c = md5Encrypt(b + std::string(secretKey));
  const kit::Bytes plain = paddingBlock(kit::toBytes(b + "." + c));
  // Key and IV come from the configured secret at run time and are never kept.
  const std::string key = md5Encrypt(secretKey).substr(0, 16);
  const std::string iv = reverse(key);
  auto cipher = AES128EncryptWithKey(plain, key, iv);
  if (!cipher) return std::nullopt;
  return kit::toString(*cipher);
}

kit::Bytes KORUUtils::paddingBlock(const kit::Bytes& data) {
  kit::Bytes out = data;
  // Lengths that are already a multiple of 16, including 0, stay unchanged. Otherwise the data is
  // padded with zeros, so 20 bytes become 32.
  if (out.size() % 16 != 0) out.resize((out.size() / 16 + 1) * 16, 0);
  return out;
}

std::string KORUUtils::deviceInfo() {
  std::string version, name, model;
  struct utsname info {};
  // If uname fails, all three values are sent empty.
  if (uname(&info) == 0) {
    version = info.release;
    name = info.sysname;
    model = info.machine;
  }
  return "os_version=" + urlEncode(version) + "&os_type=" + urlEncode(name) +
         "&brand_model=" + urlEncode(model);
}

std::optional<std::string> KORUUtils::moduleIdForURL(std::string_view url) {
  auto parts = splitURL(url);
  if (!parts || parts->host.empty()) return std::nullopt;
  return hostAndPort(*parts) + withHtml(parts->path);
}

std::optional<std::string> KORUUtils::pathForModuleId(const std::optional<std::string>& moduleId) {
  if (!moduleId) return std::nullopt;
  return kit::AppFolders::documents().string() + "/" + withHtml(*moduleId);
}

std::string KORUUtils::bundleModuleNameForModuleId(std::string_view moduleId) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    auto slash = moduleId.find('/', start);
    parts.emplace_back(
        moduleId.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  std::string& last = parts.back();
  // Only the last segment loses its ".html", and the match is case-sensitive, so
  // "a.com/x/login.html" gives "a.com_x_login". An empty id gives "".
  if (last.size() >= 5 && last.compare(last.size() - 5, 5, ".html") == 0) last.erase(last.size() - 5);
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out.push_back('_');
    out += parts[i];
  }
  return out;
}

std::optional<std::string> KORUUtils::purifyURL(std::string_view url) {
  auto parts = splitURL(url);
  if (!parts || parts->scheme.empty() || parts->host.empty() || parts->path.empty()) return std::nullopt;
  return parts->scheme + "://" + hostAndPort(*parts) + parts->path;
}

std::optional<std::string> KORUUtils::pathForURL(std::string_view url) {
  auto parts = splitURL(url);
  if (!parts || parts->host.empty()) return std::nullopt;
  std::string path = parts->path;
  if (!endsWithHtmlIgnoringCase(path)) path += ".html";
  return kit::AppFolders::documents().string() + "/" + hostAndPort(*parts) + path;
}

std::string KORUUtils::bundleModuleNameForURL(std::string_view url) {
  auto parts = splitURL(url);
  if (!parts) return {};
  std::string path = parts->path;
  auto slash = path.rfind('/');
  // Only the last path segment is kept, with ".html" removed in any letter case. An address
  // without "://" gives "".
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  if (endsWithHtmlIgnoringCase(last)) last.erase(last.size() - 5);
  return last;
}

}  // namespace koru
