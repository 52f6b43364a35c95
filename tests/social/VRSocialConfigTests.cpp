/*
 * Checks the configuration singleton and the types that read from it: the identity strings cua,
 * cut and cuid set at registration, the half-hourly position sampling that fills crd, and the
 * theme defaults for phone and pad. It also covers error and share-content construction. Tests
 * that touch the device build a SocialWorld first, so defaults, location services and singletons
 * start fresh. The error test needs none of that.
 */
#include <gtest/gtest.h>

#include "SocialTestSupport.h"
#include "kit/device/Location.h"
#include "kit/device/OpenDeviceId.h"
#include "kit/foundation/Bundle.h"
#include "social/VRSocialShareContent.h"
#include "social/VRSocialTheme.h"

using social::VRSocialConfig;
using social::VRSocialError;
using social::VRSocialShareContent;
using socialtest::SocialWorld;

TEST(VRSocialConfig, IdentityStringsOfAPhone) {
  SocialWorld world;
  // The override must be set before registration, because cut is built there. iPhone6,2 becomes
  // iPhone5s.
  social::VRSocialUtility::setHardwareMachine("iPhone6,2");
  auto config = SocialWorld::registeredConfig();
  const std::string bundleId = kit::Bundle::main().bundleIdentifier();
  EXPECT_EQ(config->cua, "640_1136_326_ios_share_o_2.3.1_" + bundleId);
  const std::string system = orbitra::DeviceInfo::systemVersion();
  EXPECT_EQ(config->cut, "iPhone5s_" + system + "_" + system + "_Apple");
  EXPECT_EQ(config->cuid, kit::OpenDeviceId::value());
  // The device id is also written to the standard defaults under share_sdk_cuid.
  EXPECT_EQ(kit::UserDefaults::standard().stringForKey("share_sdk_cuid"), config->cuid);
  EXPECT_TRUE(config->isSDKAvailable());
}

TEST(VRSocialConfig, TheDeviceIdOfTheFirstRegistrationIsKept) {
  SocialWorld world;
  // An id stored by an earlier run wins over a newly read one.
  kit::UserDefaults::standard().setString("share_sdk_cuid", "first-run-id");
  auto config = SocialWorld::registeredConfig();
  EXPECT_EQ(config->cuid, "first-run-id");
  VRSocialConfig::destroyConfig();
  kit::UserDefaults::resetStandard();
  // The config is rebuilt after the defaults were wiped, and the same id still comes back, so it
  // is kept somewhere besides the standard defaults. The cua follows the new component name.
  config = VRSocialConfig::currentConfig();
  config->initStatisticsConfigWithComponentName("login_o", "2.3.1");
  EXPECT_EQ(config->cuid, "first-run-id");
  EXPECT_TRUE(config->cua.find("_ios_login_o_2.3.1_") != std::string::npos);
}

TEST(VRSocialConfig, PositionIsAskedForEveryHalfHourAndWrittenIntoCrd) {
  SocialWorld world;
  auto config = SocialWorld::registeredConfig();
  ASSERT_TRUE(config->isLocationAvailable);
  EXPECT_FALSE(config->crd);
  kit::LocationManager::simulateFix({39.9, 116.4, 65, 1425546420});
  ASSERT_TRUE(config->crd);
  // crd holds longitude, latitude, altitude and time, in that order, each with six decimals.
  EXPECT_EQ(*config->crd, "116.400000_39.900000_65.000000_1425546420.000000");
  ASSERT_TRUE(config->getCacheLocationInfo());
  EXPECT_DOUBLE_EQ(config->getCacheLocationInfo()->latitude, 39.9);

  // Updates stop after a fix until the next tick of the timer.
  kit::LocationManager::simulateFix({1, 2, 3, 4});
  EXPECT_EQ(*config->crd, "116.400000_39.900000_65.000000_1425546420.000000");
  // 1799 seconds is one short of the 1800-second interval, so the position after it is still
  // ignored. One more second lets the next position through.
  world.time().fastForward(1799);
  kit::LocationManager::simulateFix({1, 2, 3, 4});
  EXPECT_EQ(*config->crd, "116.400000_39.900000_65.000000_1425546420.000000");
  world.time().fastForward(1);
  kit::LocationManager::simulateFix({1, 2, 3, 4});
  EXPECT_EQ(*config->crd, "2.000000_1.000000_3.000000_4.000000");

  // A content made now carries the last position.
  auto content = VRSocialShareContent::shareContentWithDescription(std::nullopt, "http://x", std::nullopt);
  ASSERT_TRUE(content->location);
  EXPECT_DOUBLE_EQ(content->location->latitude, 1);
  // A missing title and description become empty strings rather than staying unset.
  EXPECT_EQ(content->title, "");
  EXPECT_EQ(content->description, "");
}

TEST(VRSocialConfig, NoPositionServiceLeavesTheLocationUnavailable) {
  SocialWorld world;
  // Location availability is checked only at registration. Turning the service back on afterwards
  // does not enable it.
  kit::LocationManager::setServiceAvailable(false);
  auto config = SocialWorld::registeredConfig();
  kit::LocationManager::setServiceAvailable(true);
  EXPECT_FALSE(config->isLocationAvailable);
  kit::LocationManager::simulateFix({1, 2, 3, 4});
  EXPECT_FALSE(config->crd);
  EXPECT_FALSE(config->getCacheLocationInfo());
}

TEST(VRSocialConfig, ThemeDefaultsOnPhoneAndPad) {
  SocialWorld world;
  auto config = VRSocialConfig::currentConfig();
  social::VRSocialShareTheme::buildDefaultTheme();
  EXPECT_EQ(std::get<kit::Color>(config->theme.at("vrs_color_headerBackground")), kit::Color::white(246.0 / 255.0));
  EXPECT_EQ(std::get<std::string>(config->theme.at("vrs_style_menu")), "0");
  EXPECT_EQ(std::get<double>(config->theme.at("vrs_shade_layer_alpha")), 0.26);
  EXPECT_TRUE(std::get<bool>(config->theme.at("vrs_corner_flag")));
  social::VRSocialShareTheme::setPadIdiom(true);
  // On pad, building the login theme overwrites the shared header key with white at 0.97 alpha.
  social::VRSocialLoginTheme::buildDefaultTheme();
  social::VRSocialShareTheme::setPadIdiom(false);
  EXPECT_EQ(std::get<kit::Color>(config->theme.at("vrs_color_headerBackground")), kit::Color::white(1.0, 0.97));
  // The share-only key keeps its value; the unchecked setters write without a registration.
  EXPECT_EQ(std::get<std::string>(config->theme.at("vrs_style_menu")), "0");
  social::VRSocialShareTheme::setStatusBarStyle(1);
  EXPECT_EQ(std::get<int>(config->theme.at("vrs_status_bar_style")), 1);
}

TEST(VRSocialConfig, ImageDefaultsComeFromTheSdkImageBundle) {
  SocialWorld world;
  auto config = VRSocialConfig::currentConfig();
  config->theme.erase("vrs_image_headerButton");
  config->theme.erase("vrs_image_goBack");
  config->imageBundleName.clear();
  social::VRSocialShareTheme::buildDefaultTheme();
  EXPECT_FALSE(config->theme.count("vrs_image_headerButton"));  // no bundle, no image default
  config->imageBundleName = "OrbitraSource.bundle";
  social::VRSocialShareTheme::buildDefaultTheme();
  // Once a bundle name is set, rebuilding loads both images from it.
  EXPECT_GT(std::get<kit::Image>(config->theme.at("vrs_image_headerButton")).size().width, 0);
  EXPECT_GT(std::get<kit::Image>(config->theme.at("vrs_image_goBack")).size().width, 0);
}

TEST(VRSocialError, FromAnswersAndCodes) {
  const auto fromText = VRSocialError::errorWithResponseInfo({{"error_code", "110"}, {"error_msg", "token过期"}});
  EXPECT_EQ(fromText.code(), 110);
  EXPECT_EQ(fromText.localizedDescription(), "token过期");
  // userInfo keeps only error_msg, while the code is exposed through code().
  EXPECT_EQ(fromText.userInfo(), kit::Value({{"error_msg", "token过期"}}));
  EXPECT_EQ(fromText.domain(), "Varno Social SDK");

  const auto noMessage = VRSocialError::errorWithResponseInfo({{"error_code", 21327}});
  EXPECT_EQ(noMessage.code(), 21327);
  EXPECT_FALSE(noMessage.devErrorDescription());
  // Without a message, the description falls back to a generic text built from the domain and the
  // code.
  EXPECT_EQ(noMessage.localizedDescription(), "The operation couldn’t be completed. (Varno Social SDK error 21327.)");

  // Careless answers: huge, fractional, wrong-typed.
  // A code that is no whole number in range is a failure of its own, never 0 or a neighbouring code.
  const kit::Value odd[] = {1e300,         -7.9,  0.5,  4294967296LL, "4294967296",
                            -4294967296LL, "abc", true, nullptr,      {1, 2}};
  for (const auto& code : odd)
    EXPECT_EQ(VRSocialError::errorWithResponseInfo({{"error_code", code}, {"error_msg", 5}}).code(),
              VRSocialError::kUnreadableCode)
        << code.dump();
  // An error_msg that is not a string gives no developer description.
  EXPECT_FALSE(VRSocialError::errorWithResponseInfo({{"error_msg", 5}}).devErrorDescription());
}

TEST(VRSocialShareContent, PicturesAndContentType) {
  SocialWorld world;
  VRSocialShareContent content(std::nullopt, std::nullopt, std::nullopt);
  // The picture type is refused while no image exists, leaving the web page type.
  content.setShareToAPPContentType(VRSocialShareContent::kPicture);
  EXPECT_EQ(content.contentType, VRSocialShareContent::kWebPage);
  // An image with neither picture nor URL adds nothing. A URL alone adds an object without a
  // thumbnail, after which the picture type is accepted.
  content.addImageWithThumbImage(std::nullopt, std::optional<std::string>());
  EXPECT_TRUE(content.imageObjects.empty());
  content.addImageWithThumbImage(std::nullopt, std::optional<std::string>("http://pic"));
  ASSERT_EQ(content.imageObjects.size(), 1u);
  EXPECT_FALSE(content.imageObjects[0].thumbImage);
  EXPECT_EQ(content.contentType, VRSocialShareContent::kWebPage);
  content.setShareToAPPContentType(VRSocialShareContent::kPicture);
  EXPECT_EQ(content.contentType, VRSocialShareContent::kPicture);
}
