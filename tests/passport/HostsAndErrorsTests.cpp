/*
 * Checks the endpoint table that KORUInterfaceFactory builds from an environment number, and
 * KoruError's three code-to-message tables. Environments 1, 2 and 3 get full paths on hosts taken
 * from passportBaseURL, while an unknown number gets bare hosts. The shared factory() table is
 * fixed by its first use, and a process environment variable can replace the passport host.
 */
#include <gtest/gtest.h>

#include "PassportTestSupport.h"
#include "passport/KORUInterfaceFactory.h"
#include "passport/KoruError.h"
#include "passport/PassportHosts.h"

using namespace koru;

TEST(InterfaceFactory, AddressesPerEnvironment) {
  KORUInterfaceFactory online(1), qa(3), rd(2);
  EXPECT_EQ(online.deviceIdLoginUrl, passportBaseURL(PassportHostKind::deviceId, 1) + "/zeraz/device/login");
  EXPECT_EQ(online.deviceIdLoginUrl->rfind("https://", 0), 0u);
  EXPECT_EQ(qa.deviceIdLoginUrl->rfind("https://", 0), 0u);
  EXPECT_NE(qa.deviceIdLoginUrl->find(":8080/zeraz/device/login"), std::string::npos);
  EXPECT_NE(rd.fillAccountDomain->find(":8000"), std::string::npos);
  EXPECT_EQ(online.reloginUrl, passportBaseURL(PassportHostKind::passport, 1) + "/v2/koru/login");
  EXPECT_EQ(online.qrcodeLoginPc2AppUrl,
            passportBaseURL(PassportHostKind::passport, 1) + "/v2/koru/qrlogin?lp=app");
  EXPECT_EQ(online.bindTelephoneUrl, passportBaseURL(PassportHostKind::passport, 1));
  EXPECT_EQ(online.fillAccountDomain, passportBaseURL(PassportHostKind::wap, 1));
  EXPECT_EQ(online.sinaSSOLoginUrl->rfind("https://", 0), 0u);
  EXPECT_FALSE(online.forgetPwdUrl);
}

TEST(InterfaceFactory, UnknownEnvironmentGivesBareHosts) {
  // Environment 5 matches no known setup, so reloginUrl and oauth_url are only the passport base
  // without a path, and sinaSSOLoginUrl is left unset.
  KORUInterfaceFactory odd(5);
  const std::string passport = passportBaseURL(PassportHostKind::passport, 5);
  EXPECT_EQ(odd.reloginUrl, passport);
  EXPECT_EQ(odd.oauth_url, passport);
  EXPECT_EQ(odd.deviceIdLoginUrl, passportBaseURL(PassportHostKind::deviceId, 5));
  EXPECT_FALSE(odd.sinaSSOLoginUrl);
}

TEST(InterfaceFactory, SharedTableTakesEnvironmentZeroAsOnline) {
  passporttest::PassportDevice device;
  KORUMainManager::sharedManager().setEnvironmentType(0);
  // Environment 0 yields the same relogin address as environment 1.
  EXPECT_EQ(KORUInterfaceFactory::factory().reloginUrl, KORUInterfaceFactory(1).reloginUrl);
  KORUMainManager::sharedManager().setEnvironmentType(3);  // too late: the table is built once
  EXPECT_EQ(KORUInterfaceFactory::factory().reloginUrl, KORUInterfaceFactory(1).reloginUrl);
}

TEST(InterfaceFactory, EnvironmentOverridesThePassportHost) {
  setenv("KESTROVA_PASSPORT_HOST", "127.0.0.1:4567", 1);
  // The host override is read while the factory is built, so unsetting it right afterwards keeps
  // it in `overridden`. A bare host and port gains the https scheme.
  KORUInterfaceFactory overridden(1);
  unsetenv("KESTROVA_PASSPORT_HOST");
  EXPECT_EQ(overridden.reloginUrl, "https://127.0.0.1:4567/v2/koru/login");
}

// Each code is looked up in the general, OAuth and SMS-registration tables. Unknown codes such as
// 999 fall back to the same default text in all three. Among these cases, the OAuth table knows
// only -1 and 401.
TEST(KoruError, MessageTables) {
  struct Case {
    long code;
    std::string general, oauth, sms;
  } cases[] = {
      {0, "成功", "未知错误", "注册成功"},
      {1, "用户名格式错误", "未知错误", "短信格式错误"},
      {130019, "用户名格式错误", "未知错误", "用户名格式错误"},
      {4, "登录密码错误", "未知错误", "登录密码错误"},
      {999, "未知错误", "未知错误", "未知错误"},
      {-2, "请求错误", "未知错误", "请求错误"},
      {-1, "请求错误", "系统其他错误", "请求错误"},
      {401, "未知错误", "passport登录错误", "未知错误"},
      {130020, "手机号已被绑定", "未知错误", "手机号已被绑定"},
      {5, "未知错误", "未知错误", "手机号已被注册"},
      {160106, "强制下线失败（补填用户名成功，需要用户主动登陆）", "未知错误",
       "强制下线失败（补填用户名成功，需要用户主动登陆）"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KoruError::getErrorStrWithCode(c.code), c.general) << c.code;
    EXPECT_EQ(KoruError::getOauthErrorStrWithCode(c.code), c.oauth) << c.code;
    EXPECT_EQ(KoruError::getSmsRegErrorStrWithCode(c.code), c.sms) << c.code;
  }
}
