/*
 * Runs VRSocialAPIRequest end to end against the sample service and checks both what the callback
 * reports and what went over the wire. Signed calls are verified by decoding every Base64 field,
 * rebuilding the parameter set and recomputing the signature with generateSig and the stored
 * secret. Answer handling is covered by a case table and by calling readAnswer directly. The
 * request builders serializeURL and generateFilePostBody are checked without a network. The cancel
 * test holds two exchanges at the service to show that cancelRequest touches only its own client's
 * operations.
 */
#include <gtest/gtest.h>

#include "SocialTestSupport.h"
#include "kit/graphics/ImageCodec.h"
#include "kit/security/Base64.h"

using sampleservice::Answer;
using social::Params;
using social::VRSocialAPIRequest;
using social::VRSocialError;
using social::VRSocialRequestOperation;
using social::VRSocialUserInfo;
using social::VRSocialUserVector;
using social::VRSocialUtility;
using socialtest::Reports;
using socialtest::SocialWorld;

namespace {

std::string decoded(const std::string& base64) {
  // Invalid Base64 yields an empty string instead of failing, so a field that was never encoded
  // shows up as a mismatch in the EXPECTs.
  return kit::toString(kit::base64Decode(base64).value_or(kit::Bytes{}));
}

void storeToken(const std::string& platform, const std::string& key, const std::string& secret) {
  auto info = std::make_shared<VRSocialUserInfo>();
  // Only session_key and session_secret matter to these tests: the share calls send the key and
  // sign with the secret.
  info->storeTokenInfo(
      {{"access_token", "AT"}, {"expires_in", 3600}, {"session_key", key}, {"session_secret", secret}});
  VRSocialUserVector::defaultUserVector()->updateUserInfo(info, platform);
}

// The text fields of a multipart body with the SDK's boundary.
std::map<std::string, std::string> multipartTexts(const std::string& body) {
  std::map<std::string, std::string> fields;
  const std::string head = "Content-Disposition: form-data; name=\"";
  size_t at = 0;
  // Each match starts one part. For name="title"\r\n\r\nt\r\n--B the loop records title = t.
  while ((at = body.find(head, at)) != std::string::npos) {
    const size_t nameEnd = body.find('"', at + head.size());
    const std::string name = body.substr(at + head.size(), nameEnd - at - head.size());
    // Moving past the name keeps the next find from matching the same header again.
    at = nameEnd;
    // A file part has ;filename=... right after the closing quote instead of the blank line, so
    // its bytes are not read as text.
    if (body.compare(nameEnd, 5, "\"\r\n\r\n") != 0) continue;  // a file part
    const size_t valueStart = nameEnd + 5;
    // The value runs up to the next boundary line.
    const size_t valueEnd = body.find("\r\n--", valueStart);
    fields[name] = body.substr(valueStart, valueEnd - valueStart);
  }
  return fields;
}

}  // namespace

TEST(VRSocialAPIRequest, SignedShareWithAPictureGoesOverHttpsAsMultipart) {
  SocialWorld world;
  ASSERT_TRUE(world.started());
  SocialWorld::registeredConfig();
  storeToken("sinaweibo", "SK-1", "secret-1");
  world.service().on("POST", "/social/api/2.0/share/upload", Answer::json(R"({"id":"9876"})"));
  Reports reports;
  const kit::Image picture = kit::Image::filled(kit::Color::rgba(0, 0.5, 1), kit::Size{8, 8});

  // The CJK title and the spaced content show that non-ASCII text survives Base64. The location
  // supplies lat and long.
  VRSocialAPIRequest::shareAPIRequest()->singlePlatformShareWithPlatformType(
      "sinaweibo", "标题", "http://k.example/p?id=1", "说 点", picture, kit::Location{39.9, 116.4, 10, 0},
      reports.block());
  ASSERT_TRUE(reports.waitFor(1));
  EXPECT_EQ(reports.list[0].status, social::kStatusSuccess);
  EXPECT_EQ(reports.list[0].platform, "sinaweibo");
  EXPECT_EQ(reports.list[0].response, kit::Value({{"id", "9876"}}));
  EXPECT_FALSE(reports.list[0].error);

  const auto requests = world.service().requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.scheme, "https");
  EXPECT_EQ(request.header("User-Agent"), "Varno Social SDK");
  EXPECT_EQ(request.header("Content-Type"),
            "multipart/form-data; boundary=6f0ccKjn7uVDqItiLdkyGiKyPeQVffRWTrky1");
  EXPECT_EQ(request.body.rfind("--6f0ccKjn7uVDqItiLdkyGiKyPeQVffRWTrky1\r\n", 0), 0u);
  EXPECT_NE(request.body.find("Content-Disposition: form-data; name=\"pic\";filename=\"file.png\"\r\n"
                              "Content-Type: image/png\r\nContent-Transfer-Encoding: binary\r\n\r\n\xff\xd8"),
            std::string::npos);
  EXPECT_TRUE(request.body.ends_with("\r\n--6f0ccKjn7uVDqItiLdkyGiKyPeQVffRWTrky1--"));

  // Every text on the wire is Base64 but "encode"; the signature covers the plain values.
  auto fields = multipartTexts(request.body);
  EXPECT_EQ(fields["encode"], "base64");
  std::map<std::string, std::string> plain;
  Params signedOver;
  // sign is skipped because it is the output. Every other field goes into signedOver, with encode
  // kept as sent, so any field the SDK sends but does not sign would break the match.
  for (const auto& [key, value] : fields) {
    if (key == "sign") continue;
    plain[key] = key == "encode" ? value : decoded(value);
    signedOver.set(key, plain[key]);
  }
  EXPECT_EQ(plain["title"], "标题");
  EXPECT_EQ(plain["content"], "说 点");
  EXPECT_EQ(plain["url"], "http://k.example/p?id=1");
  EXPECT_EQ(plain["session_key"], "SK-1");
  // Coordinates are written with six decimals, so 39.9 becomes 39.900000.
  EXPECT_EQ(plain["lat"], "39.900000");
  EXPECT_EQ(plain["long"], "116.400000");
  EXPECT_FALSE(plain["cuid"].empty());
  EXPECT_FALSE(plain["cua"].empty());
  // The single share's timestamp carries a fractional part, unlike the whole-second timestamp of
  // the batch call below.
  EXPECT_EQ(plain["timestamp"], "1425546420.000000");
  EXPECT_EQ(decoded(fields["sign"]), VRSocialUtility::generateSig(signedOver, "secret-1"));
  // The secret only feeds the signature. It never appears as a field or as plain text in the body.
  EXPECT_EQ(fields.count("session_secret"), 0u);
  EXPECT_EQ(request.body.find("secret-1"), std::string::npos);
}

TEST(VRSocialAPIRequest, ShareWithAPictureAddressIsAFormAndAnErrorCodeFailsWhateverTheStatus) {
  SocialWorld world;
  ASSERT_TRUE(world.started());
  SocialWorld::registeredConfig();
  // The answer has status 200 but carries an error_code, so the body decides the failure. The
  // string "110" is read as the number 110.
  world.service().on("POST", "/social/api/2.0/share",
                     Answer::json(R"({"error_code":"110","error_msg":"access token 过期"})", 200));
  Reports reports;
  // No token for the platform: the call goes out unsigned and the server decides.
  VRSocialAPIRequest::shareAPIRequest()->singlePlatformShareWithPlatformType(
      "renren", "t", "http://k.example/a b", "d&e=f", social::ImageURL{"http://k.example/p.png"},
      std::nullopt, reports.block());
  ASSERT_TRUE(reports.waitFor(1));
  EXPECT_EQ(reports.list[0].status, social::kStatusFailure);
  EXPECT_EQ(reports.list[0].platform, "renren");
  EXPECT_TRUE(reports.list[0].response.is_null());
  ASSERT_TRUE(reports.list[0].error);
  EXPECT_EQ(reports.list[0].error->code(), 110);
  EXPECT_EQ(reports.list[0].error->localizedDescription(), "access token 过期");

  const auto request = world.service().requests().at(0);
  EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
  // Fields go out in call order, with the space as %20 and the reserved & = : / escaped. This
  // keeps the content d&e=f from splitting into extra fields.
  EXPECT_EQ(request.body.rfind("title=t&url=http%3A%2F%2Fk.example%2Fa%20b&content=d%26e%3Df&pic_url=", 0),
            0u);
  const auto fields = socialtest::formFields(request.body);
  EXPECT_EQ(fields.at("pic_url"), "http://k.example/p.png");
  // Neither sign nor encode is added, so the values travel as plain form text.
  EXPECT_EQ(fields.count("sign"), 0u);
  EXPECT_EQ(fields.count("encode"), 0u);
}

TEST(VRSocialAPIRequest, AnswerCodesAndBodiesGiveStatusAndError) {
  SocialWorld world;
  ASSERT_TRUE(world.started());
  SocialWorld::registeredConfig();
  struct Case {
    Answer answer;
    int status;
    int errorCode;  // 0: no error
    kit::Value response;
  };
  // HTTP status never decides the outcome. A JSON body becomes the response, and a body that is
  // not JSON gives success with a null response. An error_code gives failure with that code, and
  // an unreadable code gives kUnreadableCode. The 200-deep array is valid JSON but deeper than
  // readAnswer accepts, so it reads as null.
  const std::vector<Case> cases = {
      {Answer::json(R"({"url":"http://t.example/x"})"), 0, 0, {{"url", "http://t.example/x"}}},
      {Answer::json(R"({"url":"x"})", 500), 0, 0, {{"url", "x"}}},
      {Answer::json(R"(["a",1])"), 0, 0, {"a", 1}},
      {Answer{502, {}, "<html>bad gateway</html>"}, 0, 0, nullptr},
      {Answer::json(R"({"error_code":21332,"error_msg":"expired"})"), 1, 21332, nullptr},
      {Answer::json(R"({"error_code":null})"), 1, VRSocialError::kUnreadableCode, nullptr},
      {Answer::json(std::string(200, '[') + std::string(200, ']')), 0, 0, nullptr},
      {Answer{200, {}, ""}, 0, 0, nullptr},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // Each pass replaces the route's answer. The service keeps every request, so the query check
    // after the loop reads the first one.
    world.service().on("GET", "/social/api/2.0/share/back/url", cases[i].answer);
    Reports reports;
    VRSocialAPIRequest::shareAPIRequest()->convertShareUrlWithStatisticsType("weixin", "http://k.example",
                                                                             reports.block());
    ASSERT_TRUE(reports.waitFor(1)) << i;
    EXPECT_EQ(reports.list[0].status, cases[i].status) << i;
    // Status 1 must come with an error, and status 0 without one.
    EXPECT_EQ(reports.list[0].error.has_value(), cases[i].status == 1) << i;
    if (reports.list[0].error) {
      EXPECT_EQ(reports.list[0].error->code(), cases[i].errorCode) << i;
    }
    EXPECT_EQ(reports.list[0].response, cases[i].response) << i;
  }
  const auto query = socialtest::formFields(world.service().requests().at(0).query);
  EXPECT_EQ(query.at("url"), "http://k.example");
  EXPECT_EQ(query.at("media_type"), "weixin");
  // client_id is the apiKey that registeredConfig set.
  EXPECT_EQ(query.at("client_id"), "test-api-key");
}

TEST(VRSocialAPIRequest, BatchShareSignsWithEverySecretAndAWholeSecondTimestamp) {
  SocialWorld world;
  ASSERT_TRUE(world.started());
  SocialWorld::registeredConfig();
  storeToken("sinaweibo", "K1", "S1");
  storeToken("kaixin", "K2", "S2");
  world.service().on("POST", "/social/api/2.0/share_batch", Answer::json(R"({"success":"sinaweibo"})"));
  Reports reports;
  // renren has no stored token, so it contributes neither key nor secret. kaixin and sinaweibo
  // contribute in the order given, which yields the keys K2,K1 and the signing secret S2S1.
  VRSocialAPIRequest::shareAPIRequest()->multiplePlatformShareWithPlatformTypes(
      {"kaixin", "renren", "sinaweibo"}, "t", "u", "d", std::nullopt, std::nullopt, reports.block());
  ASSERT_TRUE(reports.waitFor(1));
  // The reported platform is the requested names joined by commas.
  EXPECT_EQ(reports.list[0].platform, "kaixin,renren,sinaweibo");
  const auto fields = socialtest::formFields(world.service().requests().at(0).body);
  EXPECT_EQ(fields.at("encode"), "base64");
  EXPECT_EQ(decoded(fields.at("session_keys")), "K2,K1");
  EXPECT_EQ(decoded(fields.at("timestamp")), "1425546420");
  Params signedOver;
  for (const auto& [key, value] : fields)
    if (key != "sign") signedOver.set(key, key == "encode" ? value : decoded(value));
  EXPECT_EQ(decoded(fields.at("sign")), VRSocialUtility::generateSig(signedOver, "S2S1"));
}

TEST(VRSocialAPIRequest, QueriesAndBodiesAreBuiltAsTheServerReadsThem) {
  Params params{{"a", "x y"}};
  // The base URL already has a query, so the parameters are appended after &.
  EXPECT_EQ(VRSocialRequestOperation::serializeURL("https://h/p?z=1", params, "GET"),
            "https://h/p?z=1&a=x%20y");
  Params reserved{{"q", "!*'();:@&=+$,/?%#[]"}, {"e", ""}};
  reserved.set("pic", kit::Bytes{1});
  // The binary pic value is left out of a GET query, and every reserved character is escaped. The
  // empty value stays as e=, and insertion order is kept, q before e.
  EXPECT_EQ(VRSocialRequestOperation::serializeURL("https://h/p", reserved, "GET"),
            "https://h/p?q=%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D&e=");
  // With no parameters the ? is still appended.
  EXPECT_EQ(VRSocialRequestOperation::serializeURL("https://h/p", Params(), "GET"), "https://h/p?");

  Params withData{{"title", "t"}};
  withData.set("pic", kit::toBytes("RAW"));
  // Raw bytes become a file part named file with type content/unknown, placed after the text
  // parts. The body opens with a boundary line and ends with the closing boundary, with no CRLF
  // after it.
  EXPECT_EQ(
      kit::toString(VRSocialRequestOperation::generateFilePostBody(withData)),
      "--6f0ccKjn7uVDqItiLdkyGiKyPeQVffRWTrky1\r\n"
      "Content-Disposition: form-data; name=\"title\"\r\n\r\nt\r\n--6f0ccKjn7uVDqItiLdkyGiKyPeQVffRWTrky1\r\n"
      "Content-Disposition: form-data; name=\"pic\";filename=\"file\"\r\n"
      "Content-Type: content/unknown\r\nContent-Transfer-Encoding: binary\r\n\r\n"
      "RAW\r\n--6f0ccKjn7uVDqItiLdkyGiKyPeQVffRWTrky1--");
}

TEST(VRSocialAPIRequest, AServerWhoseCertificateIsNotTrustedIsNeverSentTheCall) {
  SocialWorld world;
  ASSERT_TRUE(world.started());
  SocialWorld::registeredConfig();
  storeToken("sinaweibo", "K1", "S1");
  // The CA file now points at the system bundle, so the service's certificate is not trusted. This
  // override is undone when it leaves scope, before the world's own override.
  socialtest::ScopedEnvironment otherCA("KESTROVA_CA_FILE", "/etc/ssl/certs/ca-certificates.crt");
  Reports reports;
  VRSocialAPIRequest::shareAPIRequest()->getUserInfoWithPlatformType("sinaweibo", reports.block());
  ASSERT_TRUE(reports.waitFor(1));
  EXPECT_EQ(reports.list[0].status, social::kStatusFailure);
  ASSERT_TRUE(reports.list[0].error);
  EXPECT_EQ(reports.list[0].error->domain(), "kit.net");
  // The connection fails before any HTTP request is sent, so the service logs nothing, and the
  // error comes from the kit.net domain rather than from the SDK.
  EXPECT_EQ(reports.list[0].error->code(), -1202);
  EXPECT_TRUE(world.service().requests().empty());
}

TEST(VRSocialAPIRequest, DownloadsAreRawBytesWhateverTheStatus) {
  SocialWorld world;
  ASSERT_TRUE(world.started());
  world.service().on("GET", "/p.png", Answer{404, {{"Content-Type", "text/html"}}, "<html>missing</html>"});
  Reports reports;
  // Downloads skip answer reading. Even a 404 with an HTML body arrives as success, with the raw
  // bytes as a binary value.
  VRSocialAPIRequest::shareAPIRequest()->getWebDataWithUrl(world.service().httpBase() + "/p.png",
                                                           reports.block());
  ASSERT_TRUE(reports.waitFor(1));
  EXPECT_EQ(reports.list[0].status, social::kStatusSuccess);
  ASSERT_TRUE(reports.list[0].response.is_binary());
  EXPECT_EQ(kit::toString(reports.list[0].response.get_binary()), "<html>missing</html>");
}

TEST(VRSocialAPIRequest, GeocodingAsksTheMapHostWithItsConfiguredKey) {
  SocialWorld world;
  ASSERT_TRUE(world.started());
  // The map key is read from the environment. The world's map host override sends the call to the
  // sample service over HTTPS.
  socialtest::ScopedEnvironment key("KESTROVA_SOCIAL_MAP_AK", "AK-from-settings");
  world.service().on("GET", "/geocoder/v2/",
                     Answer::json(R"({"status":0,"result":{"formatted_address":"北京"}})"));
  Reports reports;
  VRSocialAPIRequest::shareAPIRequest()->getGeoPositionInfoWithLocation({39.9, 116.4, 0, 0}, reports.block());
  ASSERT_TRUE(reports.waitFor(1));
  EXPECT_EQ(reports.list[0].response["result"]["formatted_address"], "北京");
  const auto request = world.service().requests().at(0);
  EXPECT_EQ(request.scheme, "https");
  // The query order is fixed, and the comma between latitude and longitude is escaped as %2C.
  EXPECT_EQ(request.query, "location=39.900000%2C116.400000&pois=0&ak=AK-from-settings&output=json");
}

TEST(VRSocialAPIRequest, CancelRequestCancelsOnlyTheClientsOwnOperations) {
  SocialWorld world;
  ASSERT_TRUE(world.started());
  SocialWorld::registeredConfig();
  world.service().on("POST", "/social/api/statistics/activate_widget", Answer::json("{}"));
  // Stalling holds each logged request at the service, so both operations stay running until
  // releaseStalled.
  world.service().stall("POST", "/social/api/statistics/activate_widget");
  world.service().on("GET", "/other", Answer{200, {}, "other"});
  world.service().stall("GET", "/other");

  Reports mine, theirs;
  auto client = VRSocialAPIRequest::shareAPIRequest();
  client->statisticsActivateWithresult(mine.block());
  // An exchange another part of the app started through its own client: it runs in the same shared
  // list of running operations, so a cancel of everything there would end it too.
  auto other = std::make_shared<VRSocialAPIRequest>();
  other->getWebDataWithUrl(world.service().httpBase() + "/other", theirs.block());
  // Both held at the service; the wait is long only for a machine under heavy load.
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return world.service().requests().size() == 2; },
                                            std::chrono::seconds(60)))
      << [&] {
           std::string seen;
           for (const auto& r : world.service().requests()) seen += r.method + " " + r.path + "; ";
           for (const auto& r : theirs.list)
             seen += "other answered " + std::to_string(r.status) + " " + r.response.dump() + "; ";
           return seen;
         }();
  EXPECT_EQ(client->runningOperationCount(), 1u);
  EXPECT_EQ(other->runningOperationCount(), 1u);

  // cancelRequest works from the client's own operations, so the other client's exchange keeps
  // running and still completes after the release.
  client->cancelRequest();
  EXPECT_EQ(client->runningOperationCount(), 0u);
  EXPECT_EQ(other->runningOperationCount(), 1u);
  world.service().releaseStalled();
  ASSERT_TRUE(theirs.waitFor(1));
  EXPECT_EQ(theirs.list[0].status, social::kStatusSuccess);
  EXPECT_EQ(kit::toString(theirs.list[0].response.get_binary()), "other");
  // Drains pending work so that any late callback for the cancelled operation would have arrived.
  // The empty list then shows that cancelling also suppresses the callback.
  kit::RunLoop::main().fastForward();
  EXPECT_TRUE(mine.list.empty());
  EXPECT_EQ(other->runningOperationCount(), 0u);
}

TEST(VRSocialRequestOperation, AnswerReaderRejectsHostileBodies) {
  using Op = VRSocialRequestOperation;
  // 100000 opening brackets is too deep to read. The answer does not count as failed, but its
  // response is null.
  EXPECT_FALSE(Op::readAnswer(kit::toBytes(std::string(100000, '[')), true).failed);
  EXPECT_TRUE(Op::readAnswer(kit::toBytes(std::string(100000, '[')), true).response.is_null());
  // Invalid UTF-8, a truncated object and trailing text after a complete value each read as null.
  EXPECT_TRUE(Op::readAnswer(kit::toBytes("{\"a\":\"\xff\"}"), true).response.is_null());
  EXPECT_TRUE(Op::readAnswer(kit::toBytes("{\"a\":1"), true).response.is_null());
  EXPECT_TRUE(Op::readAnswer(kit::toBytes("{} trailing"), true).response.is_null());
  const auto deepButAllowed = std::string(64, '[') + std::string(64, ']');
  EXPECT_TRUE(Op::readAnswer(kit::toBytes(deepButAllowed), true).response.is_array());
  // An error_code that is not a number still marks the answer failed, with kUnreadableCode. The
  // error_msg that is not a string does not prevent that.
  const auto failure = Op::readAnswer(kit::toBytes(R"({"error_code":"abc","error_msg":["x"]})"), true);
  EXPECT_TRUE(failure.failed);
  EXPECT_EQ(failure.error->code(), VRSocialError::kUnreadableCode);
}
