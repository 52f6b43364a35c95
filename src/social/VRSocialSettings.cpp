/*
 * Resolves each setting by trying a non-empty environment variable first, then a non-empty value
 * from the main bundle's info under the given key, then a compiled-in default. The two hosts have
 * no info key, so only the environment can move them. All four keys default to "".
 */
#include "social/VRSocialSettings.h"

#include <cstdlib>

#include "kit/foundation/Bundle.h"

namespace social {

namespace {

// A null infoKey skips the bundle lookup. An empty environment value counts as unset. For example,
// KESTROVA_SOCIAL_HOST set to "" still yields the default host.
std::string setting(const char* variable, const char* infoKey, const char* fallback) {
  if (const char* value = std::getenv(variable); value && *value) return value;
  if (infoKey) {
    if (auto value = kit::Bundle::main().infoValue(infoKey); value && !value->empty()) return *value;
  }
  return fallback;
}

}  // namespace

std::string VRSocialSettings::openAPIBase() {
  return "https://" + setting("KESTROVA_SOCIAL_HOST", nullptr, "openapi.varno.example");
}

std::string VRSocialSettings::mapBase() {
  return "https://" + setting("KESTROVA_SOCIAL_MAP_HOST", nullptr, "map.varno.example");
}

std::string VRSocialSettings::mapAccessKey() {
  return setting("KESTROVA_SOCIAL_MAP_AK", "SocialMapAccessKey", "");
}

std::string VRSocialSettings::weixinAppId() {
  return setting("KESTROVA_SOCIAL_WEIXIN_APPID", "SocialWeixinAppId", "");
}

std::string VRSocialSettings::qqAppId() { return setting("KESTROVA_SOCIAL_QQ_APPID", "SocialQQAppId", ""); }

std::string VRSocialSettings::weiboAppKey() {
  return setting("KESTROVA_SOCIAL_WEIBO_APPKEY", "SocialWeiboAppKey", "");
}

}  // namespace social
