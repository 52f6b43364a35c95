#pragma once
// Where the social SDK's services are and the keys it introduces itself with. Hosts are compiled-in
// defaults that the environment may send elsewhere ("HOST:PORT"); keys are settings, never literals:
//   KESTROVA_SOCIAL_HOST          the social open API (HTTPS: calls carry tokens and signatures)
//   KESTROVA_SOCIAL_MAP_HOST      the map service's reverse geocoding (HTTPS: it carries the key
//                                 and the user's position)
//   KESTROVA_SOCIAL_MAP_AK        the map service's access key ("SocialMapAccessKey")
//   KESTROVA_SOCIAL_WEIXIN_APPID, KESTROVA_SOCIAL_QQ_APPID, KESTROVA_SOCIAL_WEIBO_APPKEY
//                                 the outside platforms' app ids ("SocialWeixinAppId", ...)
// The names in parentheses are read from the app package's description when the environment has none.

#include <string>

namespace social {

class VRSocialSettings {
 public:
  // "https://host[:port]", no trailing slash.
  static std::string openAPIBase();
  static std::string mapBase();
  static std::string mapAccessKey();
  static std::string weixinAppId();
  static std::string qqAppId();
  static std::string weiboAppKey();
};

}  // namespace social
