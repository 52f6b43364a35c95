/*
 * Tests the share adapters for the two outside chat apps and the helpers that shrink thumbnails,
 * find the app icon and fetch pictures. AdapterWorld installs fakes for both SDKs and stubs the
 * link conversion and statistics endpoints. It destroys both adapter singletons before and after
 * each test, so every test gets fresh adapters. A share converts the link through the service and
 * builds a thumbnail under kThumbnailLimit. It sends one message to the fake and marks handleApp.
 * The fake's answer, through handleOpenURL or onResp, gives one report and then a statistics
 * request with the original link.
 */
#include <gtest/gtest.h>

#include <random>

#include "SocialTestSupport.h"
#include "kit/foundation/Bundle.h"
#include "kit/graphics/ImageCodec.h"
#include "social/VRSocialOutsideSDKs.h"
#include "social/VRSocialShareContent.h"
#include "social/VRSocialShareQQ.h"
#include "social/VRSocialShareSupport.h"
#include "social/VRSocialShareWX.h"

using kit::FakeOutsideSDK;
using kit::OutsideMessage;
using sampleservice::Answer;
using social::VRSocialConfig;
using social::VRSocialShareContent;
using social::VRSocialShareQQ;
using social::VRSocialShareWX;
using socialtest::Reports;
using socialtest::SocialWorld;

namespace {

// A picture of random pixels: it encodes to far more than 32 KB.
kit::Image noise(int width, int height) {
  // The fixed seed makes the noise, and so the encoded sizes, the same on every run; each pixel is
  // opaque with random colour bits.
  kit::Image image(width, height, 1.0);
  std::mt19937 random(7);
  for (auto& pixel : image.pixels()) pixel = 0xff000000u | (random() & 0xffffffu);
  return image;
}

struct AdapterWorld : SocialWorld {
  AdapterWorld() {
    SocialWorld::registeredConfig();
    kit::OutsideSDKs::install(social::outside::kWeChatSDK, wechat);
    kit::OutsideSDKs::install(social::outside::kQQSDK, qq);
    service().on("GET", "/social/api/2.0/share/back/url", Answer::json(R"({"url":"http://t.example/s"})"));
    service().on("GET", "/social/api/2.0/share/statistics", Answer::json("{}"));
    VRSocialShareWX::destroyWX();
    VRSocialShareQQ::destroyQQ();
  }
  ~AdapterWorld() {
    VRSocialShareWX::destroyWX();
    VRSocialShareQQ::destroyQQ();
  }
  // Runs the main loop until the fake has been sent `count` requests.
  static bool sent(const std::shared_ptr<FakeOutsideSDK>& sdk, size_t count) {
    return kit::RunLoop::main().runUntil([&] { return sdk->sentRequests().size() >= count; });
  }
  std::shared_ptr<FakeOutsideSDK> wechat = std::make_shared<FakeOutsideSDK>();
  std::shared_ptr<FakeOutsideSDK> qq = std::make_shared<FakeOutsideSDK>();
};

VRSocialShareContent webContent() {
  return VRSocialShareContent("描述", "http://k.example/product/1", "标题");
}

}  // namespace

TEST(VRSocialThumbnail, LargeThumbnailsComeUnder32KB) {
  // A small flat picture already fits and is passed through unreduced.
  const auto small = social::reduceThumbnail(kit::Image::filled(kit::Color::rgba(1, 0, 0), kit::Size{50, 50}));
  EXPECT_FALSE(small.reduced);
  EXPECT_LT(small.jpeg.size(), social::kThumbnailLimit);

  // Landscape, portrait and an extreme 2000x3 strip must all come out under the limit in both
  // modes, with the longest side at most 200 pixels.
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{600, 400}, {300, 900}, {2000, 3}}) {
    const kit::Image big = noise(w, h);
    ASSERT_GE(kit::encodeJpeg(big, 1.0).size(), social::kThumbnailLimit);
    for (bool strictlyOver : {false, true}) {
      const auto reduced = social::reduceThumbnail(big, strictlyOver);
      EXPECT_TRUE(reduced.reduced);
      EXPECT_LT(reduced.jpeg.size(), social::kThumbnailLimit) << w << "x" << h;
      const auto decoded = kit::decodeImage(reduced.jpeg);
      ASSERT_TRUE(decoded);
      EXPECT_LE(std::max(decoded->pixelWidth(), decoded->pixelHeight()), 200);
    }
  }
}

TEST(VRSocialShareWX, AWebPageGoesWithTheConvertedLinkAndAReducedThumbnail) {
  AdapterWorld world;
  ASSERT_TRUE(world.started());
  auto content = webContent();
  content.addImageWithThumbImage(social::ThumbImage(noise(400, 300)), std::optional<std::string>("http://pic"));
  Reports reports;
  VRSocialShareWX::shareWX()->shareToWXWithPlatformType("weixin_timeline", content, reports.block());
  ASSERT_TRUE(AdapterWorld::sent(world.wechat, 1));
  const auto& message = world.wechat->sentRequests()[0];
  EXPECT_EQ(message.kind, social::outside::kWeChatSendMessage);
  // bText false marks a media message; scene is 1 for "weixin_timeline" and 0 for
  // "weixin_session".
  EXPECT_EQ(message.fields["bText"], false);
  EXPECT_EQ(message.fields["scene"], 1);
  EXPECT_EQ(message.fields["title"], "标题");
  EXPECT_EQ(message.fields["description"], "描述");
  // The media link is the converted one, while the conversion request itself carries the original.
  EXPECT_EQ(message.fields["media"], kit::Value({{"type", "webpage"}, {"url", "http://t.example/s"}}));
  ASSERT_TRUE(message.data.count("thumbImage"));
  EXPECT_LT(message.data.at("thumbImage").size(), social::kThumbnailLimit);
  EXPECT_EQ(VRSocialConfig::currentConfig()->handleApp, VRSocialConfig::kHandleWXShare);
  const auto convert = socialtest::formFields(world.service().requests().at(0).query);
  EXPECT_EQ(convert.at("media_type"), "weixin");
  EXPECT_EQ(convert.at("url"), "http://k.example/product/1");

  // The answer clears handleApp back to none and yields a success report naming the platform.
  world.wechat->answerAt("wx://ok", OutsideMessage(social::outside::kWeChatSendMessageResponse, {{"errCode", 0}}));
  ASSERT_TRUE(VRSocialShareWX::shareWX()->handleOpenURL("wx://ok"));
  EXPECT_EQ(VRSocialConfig::currentConfig()->handleApp, VRSocialConfig::kHandleNone);
  ASSERT_EQ(reports.list.size(), 1u);
  EXPECT_EQ(reports.list[0].status, social::kStatusSuccess);
  EXPECT_EQ(reports.list[0].platform, "weixin_timeline");
  // The statistics request follows the answer asynchronously, carries the original link, and the
  // adapter's shareUrl is emptied.
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return world.service().requests().size() >= 2; }));
  const auto statistics = world.service().requests().at(1);
  EXPECT_EQ(statistics.path, "/social/api/2.0/share/statistics");
  EXPECT_EQ(socialtest::formFields(statistics.query).at("url"), "http://k.example/product/1");
  EXPECT_EQ(VRSocialShareWX::shareWX()->shareUrl(), "");
}

// The package description as another build of the app might carry it: restored when the test ends.
class ScopedPackageIcons {
 public:
  // Reloading the bundle puts back any info entries the test changed.
  ~ScopedPackageIcons() { kit::Bundle::main().reload(); }
};

TEST(VRSocialShareWX, WithoutAPictureTheAppIconOfThePackageDescriptionIsTheThumbnail) {
  ScopedPackageIcons restore;
  // With the bundle as shipped, the primary icon entry supplies "icon_about".
  EXPECT_EQ(social::appIconName(), "icon_about");
  ASSERT_TRUE(social::appIcon());
  // The lookup order: the primary icon's files, then the single file, then the top-level files.
  auto& bundle = kit::Bundle::main();
  // A single file and top-level files are set, but the primary icon entry still wins.
  bundle.setInfoEntry("CFBundleIconFile", kit::Value("single"));
  bundle.setInfoEntry("CFBundleIconFiles", kit::Value({"top"}));
  EXPECT_EQ(social::appIconName(), "icon_about");
  bundle.setInfoEntry("CFBundleIcons", std::nullopt);
  EXPECT_EQ(social::appIconName(), "single");
  bundle.setInfoEntry("CFBundleIconFile", std::nullopt);
  EXPECT_EQ(social::appIconName(), "top");
  // A top-level entry that is not a list of names yields no icon name at all.
  bundle.setInfoEntry("CFBundleIconFiles", kit::Value({{"not", "a name"}}));
  EXPECT_FALSE(social::appIconName());
  bundle.reload();

  AdapterWorld world;
  ASSERT_TRUE(world.started());
  Reports reports;
  VRSocialShareWX::shareWX()->shareToWXWithPlatformType("weixin_session", webContent(), reports.block());
  ASSERT_TRUE(AdapterWorld::sent(world.wechat, 1));
  const auto& message = world.wechat->sentRequests()[0];
  EXPECT_EQ(message.fields["bText"], false);
  ASSERT_TRUE(message.data.count("thumbImage"));
  // With no picture, the thumbnail is the app icon encoded as JPEG at full quality.
  EXPECT_EQ(message.data.at("thumbImage"), kit::encodeJpeg(*social::appIcon(), 1.0));
}

TEST(VRSocialShareWX, WithoutAPictureOrIconAndAFailedConversionItIsATextMessage) {
  ScopedPackageIcons restore;
  // Removing the primary entry leaves this bundle with no icon to fall back on.
  kit::Bundle::main().setInfoEntry("CFBundleIcons", std::nullopt);
  AdapterWorld world;
  ASSERT_TRUE(world.started());
  // The conversion stub is replaced by an error answer, so no converted link is available.
  world.service().on("GET", "/social/api/2.0/share/back/url", Answer::json(R"({"error_code":1,"error_msg":"x"})"));
  Reports reports;
  VRSocialShareWX::shareWX()->shareToWXWithPlatformType("weixin_session", webContent(), reports.block());
  ASSERT_TRUE(AdapterWorld::sent(world.wechat, 1));
  const auto& message = world.wechat->sentRequests()[0];
  EXPECT_EQ(message.fields["bText"], true);
  // The text is the description, a space and the original link.
  EXPECT_EQ(message.fields["text"], "描述 http://k.example/product/1");
  EXPECT_EQ(message.fields["scene"], 0);
}

// The GIF bytes are not a decodable image, and these shares send without starting the service or
// waiting on the run loop.
TEST(VRSocialShareWX, PicturesGifsAndNoPicture) {
  AdapterWorld world;
  const kit::Bytes gif = kit::toBytes("GIF89a-not-decoded");
  const kit::Bytes png = kit::encodePng(kit::Image::filled(kit::Color::rgba(0, 1, 0), kit::Size{20, 20}));
  struct Case {
    std::string platform;
    kit::Bytes data;
    std::string type;
  };
  // A GIF goes as an emoticon to "weixin_session" but as an image to "weixin_timeline"; a PNG goes
  // as an image.
  const std::vector<Case> cases = {{"weixin_session", gif, "emoticon"},
                                   {"weixin_timeline", gif, "image"},
                                   {"weixin_session", png, "image"}};
  for (size_t i = 0; i < cases.size(); ++i) {
    auto content = webContent();
    content.addImageWithThumbImage(std::nullopt, std::optional<kit::Bytes>(cases[i].data));
    content.setShareToAPPContentType(VRSocialShareContent::kPicture);
    VRSocialShareWX::shareWX()->shareToWXWithPlatformType(cases[i].platform, content, nullptr);
    ASSERT_EQ(world.wechat->sentRequests().size(), i + 1);
    const auto& message = world.wechat->sentRequests()[i];
    EXPECT_EQ(message.fields["media"]["type"], cases[i].type) << i;
    EXPECT_EQ(message.data.at("mediaData"), cases[i].data) << i;
    EXPECT_EQ(message.fields["description"], "描述,http://k.example/product/1");
    // A thumbnail is attached only for the decodable PNG; the GIF cases carry the data alone.
    EXPECT_EQ(message.data.count("thumbData"), cases[i].type == "image" && cases[i].data == png ? 1u : 0u) << i;
  }
  // A picture share with no picture reports nothing and sends nothing.
  auto empty = webContent();
  // A picture type with no picture at all produces no message and no callback.
  empty.contentType = VRSocialShareContent::kPicture;
  Reports reports;
  VRSocialShareWX::shareWX()->shareToWXWithPlatformType("weixin_session", empty, reports.block());
  kit::RunLoop::main().fastForward();
  EXPECT_EQ(world.wechat->sentRequests().size(), cases.size());
  EXPECT_TRUE(reports.list.empty());
}

TEST(VRSocialShareWX, EachAnswerCodeGivesItsStatus) {
  AdapterWorld world;
  struct Case {
    int errCode, status, errorCode;
  };
  // errCode 0 gives status 0 and -2 gives status 2, both without an error; -3 and -4 give status 1
  // with error 1005.
  for (const Case& c : {Case{0, 0, 0}, Case{-2, 2, 0}, Case{-3, 1, 1005}, Case{-4, 1, 1005}}) {
    auto content = webContent();
    content.addImageWithThumbImage(std::nullopt, std::optional<kit::Image>(kit::Image::filled(
                                                     kit::Color::rgba(0, 0, 1), kit::Size{10, 10})));
    content.setShareToAPPContentType(VRSocialShareContent::kPicture);
    Reports reports;
    VRSocialShareWX::shareWX()->shareToWXWithPlatformType("weixin_session", content, reports.block());
    VRSocialShareWX::shareWX()->onResp(OutsideMessage(social::outside::kWeChatSendMessageResponse, {{"errCode", c.errCode}}));
    ASSERT_EQ(reports.list.size(), 1u) << c.errCode;
    EXPECT_EQ(reports.list[0].status, c.status) << c.errCode;
    EXPECT_EQ(reports.list[0].platform, "weixin_session");
    EXPECT_EQ(reports.list[0].error ? reports.list[0].error->code() : 0, c.errorCode) << c.errCode;
    if (c.errorCode) {
      EXPECT_EQ(reports.list[0].error->localizedDescription(), "微信分享发生错误");
    }
    // The callback is released after an answer.
    VRSocialShareWX::shareWX()->onResp(OutsideMessage(social::outside::kWeChatSendMessageResponse, {{"errCode", 0}}));
    EXPECT_EQ(reports.list.size(), 1u);
  }
}

// "qqdenglu" goes to the Qzone target as a news object with the converted link, which is requested
// with media_type "qqfriend".
TEST(VRSocialShareQQ, WebPagesAndPicturesToFriendsAndQzone) {
  AdapterWorld world;
  ASSERT_TRUE(world.started());
  auto content = webContent();
  content.addImageWithThumbImage(social::ThumbImage(noise(300, 300)), std::optional<std::string>("http://pic"));
  VRSocialShareQQ::shareQQ()->shareToQQWithPlatformType("qqdenglu", content, nullptr);
  ASSERT_TRUE(AdapterWorld::sent(world.qq, 1));
  const auto& news = world.qq->sentRequests()[0];
  EXPECT_EQ(news.fields["object"], "news");
  EXPECT_EQ(news.fields["target"], "qzone");
  EXPECT_EQ(news.fields["url"], "http://t.example/s");
  EXPECT_EQ(news.fields["title"], "标题");
  EXPECT_LT(news.data.at("previewImageData").size(), social::kThumbnailLimit);
  EXPECT_EQ(socialtest::formFields(world.service().requests().at(0).query).at("media_type"), "qqfriend");
  EXPECT_EQ(VRSocialConfig::currentConfig()->handleApp, VRSocialConfig::kHandleQQShare);

  const kit::Bytes gif = kit::toBytes("GIF89a-not-decoded");
  auto picture = webContent();
  picture.addImageWithThumbImage(std::nullopt, std::optional<kit::Bytes>(gif));
  picture.setShareToAPPContentType(VRSocialShareContent::kPicture);
  // "qqfriend" goes to the QQ target, and a picture share passes its bytes unchanged.
  VRSocialShareQQ::shareQQ()->shareToQQWithPlatformType("qqfriend", picture, nullptr);
  ASSERT_EQ(world.qq->sentRequests().size(), 2u);
  EXPECT_EQ(world.qq->sentRequests()[1].fields["object"], "image");
  EXPECT_EQ(world.qq->sentRequests()[1].fields["target"], "qq");
  EXPECT_EQ(world.qq->sentRequests()[1].data.at("data"), gif);
}

// Qzone takes no GIF: a GIF picture goes there as JPEG, to friends as it is.
TEST(VRSocialShareQQ, AGifPictureGoesToQzoneAsJpegAndToFriendsAsItIs) {
  AdapterWorld world;
  ASSERT_TRUE(world.started());
  // One black pixel.
  const std::string bytes(
      "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff,\x00\x00\x00\x00\x01\x00\x01"
      "\x00\x00\x02\x02\x44\x01\x00;",
      35);
  const kit::Bytes gif(bytes.begin(), bytes.end());
  auto picture = webContent();
  picture.addImageWithThumbImage(std::nullopt, std::optional<kit::Bytes>(gif));
  picture.setShareToAPPContentType(VRSocialShareContent::kPicture);
  VRSocialShareQQ::shareQQ()->shareToQQWithPlatformType("qqdenglu", picture, nullptr);
  ASSERT_TRUE(AdapterWorld::sent(world.qq, 1));
  // What reaches Qzone must sniff as JPEG and still decode to the one dark pixel; red below 16
  // allows for JPEG loss.
  const kit::Bytes sent = world.qq->sentRequests()[0].data.at("data");
  EXPECT_EQ(world.qq->sentRequests()[0].fields["target"], "qzone");
  EXPECT_EQ(kit::sniffImageFormat(std::string_view(reinterpret_cast<const char*>(sent.data()), sent.size())),
            kit::ImageFormat::Jpeg);
  const auto decoded = kit::decodeImage(sent);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixelWidth(), 1);
  EXPECT_LT(decoded->pixelAt(0, 0).red, 16);

  VRSocialShareQQ::shareQQ()->shareToQQWithPlatformType("qqfriend", picture, nullptr);
  ASSERT_TRUE(AdapterWorld::sent(world.qq, 2));
  EXPECT_EQ(world.qq->sentRequests()[1].data.at("data"), gif);
}

TEST(VRSocialShareQQ, EachAnswerAndImmediateCodeGivesItsStatusNamedQQFriend) {
  AdapterWorld world;
  auto picture = [] {
    auto content = webContent();
    content.addImageWithThumbImage(std::nullopt, std::optional<kit::Image>(kit::Image::filled(
                                                     kit::Color::rgba(1, 1, 0), kit::Size{10, 10})));
    content.setShareToAPPContentType(VRSocialShareContent::kPicture);
    return content;
  };
  // Immediate answers of the send.
  struct SendCase {
    int code;
    std::string message;
  };
  // A non-zero send code fails at once with 1008: 5 gives the invalid-content message and -1 the
  // generic QQ message.
  for (const SendCase& c : {SendCase{5, "分享的内容是无效的"}, SendCase{-1, "QQ分享发生错误"}}) {
    world.qq->sendCode = c.code;
    Reports reports;
    VRSocialShareQQ::shareQQ()->shareToQQWithPlatformType("qqdenglu", picture(), reports.block());
    ASSERT_EQ(reports.list.size(), 1u);
    EXPECT_EQ(reports.list[0].status, social::kStatusFailure);
    // Reports name "qqfriend" even for a "qqdenglu" share.
    EXPECT_EQ(reports.list[0].platform, "qqfriend");
    EXPECT_EQ(reports.list[0].error->code(), 1008);
    EXPECT_EQ(reports.list[0].error->localizedDescription(), c.message);
  }
  world.qq->sendCode = 0;
  // Answers through the callback URL.
  struct AnswerCase {
    std::string result;
    int status;
  };
  int n = 0;
  // Result "0" gives success and "-4" status 2; "-1", an unknown value and an empty result all
  // fail with 1008.
  for (const AnswerCase& c : {AnswerCase{"0", 0}, AnswerCase{"-4", 2}, AnswerCase{"-1", 1}, AnswerCase{"x", 1}, AnswerCase{"", 1}}) {
    Reports reports;
    VRSocialShareQQ::shareQQ()->shareToQQWithPlatformType("qqdenglu", picture(), reports.block());
    // Until the answer URL arrives, nothing is reported.
    EXPECT_TRUE(reports.list.empty());
    const std::string url = "tencent://share/" + std::to_string(++n);
    world.qq->answerAt(url, OutsideMessage(social::outside::kQQResponse, {{"type", 2}, {"result", c.result}}));
    ASSERT_TRUE(VRSocialShareQQ::shareQQ()->handleOpenURL(url));
    ASSERT_EQ(reports.list.size(), 1u) << c.result;
    EXPECT_EQ(reports.list[0].status, c.status) << c.result;
    EXPECT_EQ(reports.list[0].platform, "qqfriend");
    if (c.status == 1) {
      ASSERT_TRUE(reports.list[0].error);
      EXPECT_EQ(reports.list[0].error->code(), 1008);
    }
  }
}

TEST(VRSocialShareAdapters, WithoutTheOutsideSDKsNothingIsSentAndQQReportsAFailure) {
  AdapterWorld world;
  // With every outside SDK removed, neither adapter finds its app or claims a URL.
  kit::OutsideSDKs::removeAll();
  EXPECT_FALSE(VRSocialShareWX::shareWX()->getWXClass());
  EXPECT_FALSE(VRSocialShareWX::shareWX()->isWXAppInstalled());
  EXPECT_FALSE(VRSocialShareQQ::shareQQ()->isQQInstalled());
  EXPECT_FALSE(VRSocialShareWX::shareWX()->handleOpenURL("wx://x"));
  EXPECT_FALSE(VRSocialShareQQ::shareQQ()->handleOpenURL("tencent://x"));
  auto content = webContent();
  content.addImageWithThumbImage(std::nullopt, std::optional<kit::Bytes>(kit::toBytes("data")));
  content.setShareToAPPContentType(VRSocialShareContent::kPicture);
  Reports reports;
  // The QQ adapter still reports, with failure 1008 at once.
  VRSocialShareQQ::shareQQ()->shareToQQWithPlatformType("qqfriend", content, reports.block());
  ASSERT_EQ(reports.list.size(), 1u);
  EXPECT_EQ(reports.list[0].error->code(), 1008);
}

// Pictures given only by their address are fetched before a share: the data is what the server
// sent, the thumbnail is made from it unless the picture has its own, and a failed fetch leaves both
// out rather than sending something else.
TEST(VRSocialSharePictures, PicturesAtAnAddressAreFetchedAndAFailedFetchGivesNone) {
  AdapterWorld world;
  ASSERT_TRUE(world.started());
  const kit::Bytes png = kit::encodePng(kit::Image::filled(kit::Color::rgba(0.2, 0.4, 0.6), kit::Size{40, 20}));
  world.service().on("GET", "/pic.png",
                     Answer{200, {{"Content-Type", "image/png"}}, std::string(png.begin(), png.end())});
  // The picture is served over the harness's plain HTTP port on the loopback address.
  const std::string base = "http://127.0.0.1:" + std::to_string(world.service().httpPort());

  // Nothing listens on port 1: the fetch fails to connect.
  const std::string unreachable = "http://127.0.0.1:1/pic.png";
  struct Case {
    std::string address;
    bool ownThumb;
    bool fetched;
  };
  // Each address is tried with and without the picture's own thumbnail.
  for (const Case& c : {Case{base + "/pic.png", false, true}, Case{base + "/pic.png", true, true},
                        Case{unreachable, false, false}, Case{unreachable, true, false}}) {
    SCOPED_TRACE(c.address + (c.ownThumb ? " with its own thumbnail" : ""));
    VRSocialShareContent content = webContent();
    std::optional<social::ThumbImage> own;
    if (c.ownThumb) own = social::ThumbImage(kit::Image::filled(kit::Color::white(), kit::Size{8, 8}));
    content.addImageWithThumbImage(own, std::optional<std::string>(c.address));
    const auto& picture = content.imageObjects.back();

    bool done = false;
    std::optional<kit::Image> thumb;
    std::optional<kit::Bytes> data;
    social::sharedPicture(picture, [&](std::optional<kit::Image> t, std::optional<kit::Bytes> d) {
      thumb = std::move(t);
      data = std::move(d);
      done = true;
    });
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return done; }));
    // Data is present only when the fetch succeeded and must be the exact bytes served.
    EXPECT_EQ(data.has_value(), c.fetched);
    if (c.fetched) {
      EXPECT_EQ(*data, png);
    }
    // A thumbnail exists when the picture has its own (8 wide) or was fetched (40 wide, made from
    // the data); a failed fetch keeps only an own thumbnail.
    ASSERT_EQ(thumb.has_value(), c.ownThumb || c.fetched);
    if (thumb) {
      EXPECT_EQ(thumb->size().width, c.ownThumb ? 8 : 40);
    }

    done = false;
    thumb.reset();
    // The web page thumbnail follows the same rule: the picture's own thumbnail first, else the
    // fetched picture, else none.
    social::webPageThumbnail(picture, [&](std::optional<kit::Image> t) {
      thumb = std::move(t);
      done = true;
    });
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return done; }));
    ASSERT_EQ(thumb.has_value(), c.ownThumb || c.fetched);
    if (thumb) {
      EXPECT_EQ(thumb->size().width, c.ownThumb ? 8 : 40);
    }
  }
}
