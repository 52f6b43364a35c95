/*
 * Tests for KORULoginService, run against a local sample HTTP service whose handlers check each
 * request and choose a reply. Each test registers handlers, makes login-service calls, then spins
 * the main run loop until the callbacks have filled an Outcome. It then inspects the replies and
 * the requests the service recorded. The helpers parseForm and signatureHolds rebuild the server's
 * view of a post: the body is decoded into a sorted map and the md5 signature is recomputed with
 * the app key.
 */
#include <gtest/gtest.h>

#include <map>

#include "PassportTestSupport.h"
#include "kit/dispatch/Dispatch.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/net/CookieStorage.h"
#include "kit/security/Digest.h"
#include "passport/KORULoginService.h"
#include "passport/KORULoginShareService.h"
#include "passport/KORUMainManager.h"
#include "passport/KORUStrings.h"
#include "sample-service/SampleService.h"
#include "support/PercentDecoding.h"

using namespace koru;
using sampleservice::Answer;
using sampleservice::RecordedRequest;

namespace {

// The passport signs values as sent: a '+' stays a '+'.
std::string percentDecode(std::string_view text) {
  return testsupport::percentDecode(text, testsupport::Plus::isPlus);
}

// Splits on '&' first and decodes each key and value afterwards, so an escaped %26 inside a value
// never splits a pair. For example "a=1&b=x%26y" gives {a:"1", b:"x&y"}. Pairs without '=' are
// dropped, and a repeated key keeps its last value.
std::map<std::string, std::string> parseForm(const std::string& body) {
  std::map<std::string, std::string> form;
  std::size_t start = 0;
  // Using <= means an empty body or a trailing '&' still yields one empty segment, which has no
  // '=' and is skipped.
  while (start <= body.size()) {
    auto end = body.find('&', start);
    std::string pair = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
    auto equals = pair.find('=');
    if (equals != std::string::npos)
      form[percentDecode(pair.substr(0, equals))] = percentDecode(pair.substr(equals + 1));
    // The break is required because npos + 1 wraps to 0 and the loop would start over.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return form;
}

// The server's side of the signature: sorted pairs, unescaped values, then the key.
bool signatureHolds(std::map<std::string, std::string> form, const std::string& appKey) {
  // The form is taken by value, so erasing "sig" leaves the caller's map intact; a missing sig
  // reads as an empty string.
  auto sig = form["sig"];
  form.erase("sig");
  std::string base;
  // std::map iterates in byte order, so uppercase keys such as "UBI" come before lowercase ones
  // such as "appid".
  for (const auto& [key, value] : form) base += key + "=" + value + "&";
  // Example: {appid:"1", tpl:"t", sig:X} is true only when md5Hex("appid=1&tpl=t&sign_key=" + key)
  // equals X.
  return kit::md5Hex(base + "sign_key=" + appKey) == sig;
}

// device and server are rebuilt for every test, but hub is the shared singleton, so its IMEI is
// set again in each SetUp.
class LoginServiceTest : public ::testing::Test {
 protected:
  passporttest::PassportDevice device;
  passporttest::PassportServer server;
  sampleservice::SampleService& service = server.service;
  KORUMainManager& hub = KORUMainManager::sharedManager();
  KORULoginService login;

  void SetUp() override {
    // Asserting here aborts the test and prints the service's last error if the server did not
    // start.
    ASSERT_TRUE(server.started()) << service.lastError();
    // The login service sends this IMEI as clientid after md5Encrypt, which the portrait handler
    // checks.
    hub.setImei("000000000000000");
  }

  // done becomes true as soon as either callback fires, and completed records which of the two it
  // was.
  struct Outcome {
    bool done = false;
    bool completed = false;
    kit::Value reply;
  };
  // The callback holds the Outcome by reference, so the Outcome must outlive the request; success
  // and error both write to the same object.
  KORULoginService::Callback finish(Outcome& outcome, bool completed) {
    return [&outcome, completed](const kit::Value& reply) { outcome = {true, completed, reply}; };
  }
  void wait(Outcome& outcome) {
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return outcome.done; }));
  }

  // The token values contain '+', '/', '=', '&' and a space, so one model tests both the escaping
  // on the wire and the decoding on the server.
  std::shared_ptr<KORULoginModel> model() {
    auto m = std::make_shared<KORULoginModel>();
    m->uid = "42";
    m->vruss = "V+/=&42";
    m->ptoken = "P 42";
    m->stoken = "S42";
    return m;
  }
};

}  // namespace

TEST_F(LoginServiceTest, SignatureOverSortedParametersChecksOutAtTheServer) {
  // genSig returns only the sorted base string with raw, unescaped values and a trailing '&'; the
  // key is not included, which is why signatureHolds appends sign_key itself.
  EXPECT_EQ(KORULoginService::genSig({{"appid", "1"}, {"UBI", "u b"}, {"tpl", "t"}}),
            "UBI=u b&appid=1&tpl=t&");
  // The handler answers errno 0 only when the signature verifies, both tokens decode to the
  // model's values, clientid matches the IMEI digest and stoken is absent. Otherwise it answers
  // errno 5.
  service.on("POST", "/v2/koru/center/getportrait", [&](const RecordedRequest& request) {
    auto form = parseForm(request.body);
    bool good = signatureHolds(form, passporttest::PassportServer::kAppKey) && form["vruss"] == "V+/=&42" &&
                form["ptoken"] == "P 42" && form["clientid"] == md5Encrypt("000000000000000") &&
                !form.count("stoken");
    return Answer::json(good ? R"({"errno":0,"portrait":"http://p/1.jpg"})" : R"({"errno":5})");
  });
  Outcome outcome;
  ASSERT_TRUE(login.getPortraitInfo(model(), finish(outcome, true), finish(outcome, false)));
  wait(outcome);
  EXPECT_TRUE(outcome.completed) << outcome.reply.dump();
  EXPECT_EQ(outcome.reply["portrait"], "http://p/1.jpg");
  auto request = service.requests().back();
  // On the wire a space is sent as %20, not '+', which is why percentDecode keeps '+' literal.
  EXPECT_NE(request.body.find("ptoken=P%2042"), std::string::npos);
  EXPECT_NE(request.body.find("vruss=V%2B%2F%3D%2642"), std::string::npos);
  // With no model the call returns false and sends nothing, so null callbacks are never invoked.
  EXPECT_FALSE(login.getPortraitInfo(nullptr, nullptr, nullptr));
}

TEST_F(LoginServiceTest, ErrnoRouting) {
  // Each row gives, for one reply body, which of the four calls (generic post, portrait fetch,
  // name fill, portrait upload) reaches its success callback. errno 0, or no errno at all,
  // succeeds for every call except the name fill. errno 110000 succeeds only for the generic post
  // and the name fill. A string errno "140001" succeeds only for the generic post, and errno 3 or
  // a non-JSON body fails every call.
  struct Case {
    std::string body;
    bool form, portrait, uname, upload;
  } cases[] = {
      {R"({"errno":0})", true, true, false, true},
      {R"({"errno":110000,"uid":"42","vruss":"V"})", true, false, true, false},
      {R"({"errno":"140001"})", true, false, false, false},
      {R"({"errmsg":"none"})", true, true, false, true},
      {R"({"errno":3})", false, false, false, false},
      {"not json", false, false, false, false},
  };
  for (const auto& c : cases) {
    for (const char* path : {"/v2/koru/login", "/v2/koru/center/getportrait", "/v2/koru/center/filluname",
                             "/v2/koru/center/setportrait"}) {
      // Every path gets the same body for a row, so the calls differ only in how they read the
      // reply.
      service.on("POST", path, Answer{200, {{"Content-Type", "application/json"}}, c.body});
    }
    Outcome form, portrait, uname, upload;
    const std::string base = "http://127.0.0.1:" + std::to_string(service.httpPort());
    login.postRequestWithURL(base + "/v2/koru/login", {{"a", "b"}}, finish(form, true), finish(form, false));
    login.getPortraitInfo(model(), finish(portrait, true), finish(portrait, false));
    login.fillUname("zhang san", model(), finish(uname, true), finish(uname, false));
    login.uploadPortrait(kit::Bytes{0xFF, 0xD8}, "jpeg", model(), finish(upload, true),
                         finish(upload, false));
    ASSERT_TRUE(kit::RunLoop::main().runUntil(
        [&] { return form.done && portrait.done && uname.done && upload.done; }));
    EXPECT_EQ(form.completed, c.form) << c.body;
    EXPECT_EQ(portrait.completed, c.portrait) << c.body;
    EXPECT_EQ(uname.completed, c.uname) << c.body;
    EXPECT_EQ(upload.completed, c.upload) << c.body;
    // A body that cannot be parsed reaches the generic post's error callback as a built reply with
    // numeric errno -100 and a fixed message.
    if (c.body == "not json") {
      EXPECT_EQ(form.reply, (kit::Value{{"errno", -100}, {"errmsg", "未知错误"}}));
    }
  }
}

TEST_F(LoginServiceTest, MultipartUploadCarriesSignedPartsAndTheFile) {
  service.on("POST", "/v2/koru/center/setportrait", Answer::json(R"({"errno":0})"));
  Outcome outcome;
  ASSERT_TRUE(login.uploadPortrait(kit::Bytes{'J', 'P', 'G'}, "jpeg", model(), finish(outcome, true),
                                   finish(outcome, false)));
  wait(outcome);
  EXPECT_TRUE(outcome.completed);
  auto request = service.requests().back();
  // The boundary is a fixed string, and the charset comes before it in the header value.
  EXPECT_EQ(request.header("Content-Type"), "multipart/form-data; charset=utf-8; boundary=1HBLsZjnOf");
  EXPECT_NE(
      request.body.find("--1HBLsZjnOf\r\nContent-Disposition: form-data; name=\"stoken\"\r\n\r\nS42\r\n"),
      std::string::npos);
  // The file part comes last and is named "file" with filename "file". Its content type is image/
  // plus the type argument ("jpeg"), and the closing boundary follows it.
  EXPECT_NE(request.body.find("Content-Disposition: form-data; name=\"file\"; filename=\"file\"\r\n"
                              "Content-Type: image/jpeg\r\n\r\nJPG\r\n--1HBLsZjnOf--\r\n"),
            std::string::npos);
  EXPECT_NE(request.body.find("name=\"sig\""), std::string::npos);
  // When there are no image bytes the upload is refused with false before any request is made.
  EXPECT_FALSE(login.uploadPortrait(std::nullopt, "jpeg", model(), nullptr, nullptr));
}

// The calls made for an account carry its ticket in the body; a ticket cookie stored for the host
// may be another account's, so it stays home. Other stored cookies go as ever, and a signed post
// made for no account still sends what the store holds.
TEST_F(LoginServiceTest, CallsForAnAccountSendNoStoredTicketCookie) {
  auto& cookies = kit::CookieStorage::shared();
  // The shared cookie store is cleared before and after the test so its cookies do not leak into
  // other tests.
  cookies.clear();
  cookies.setCookie(kit::Cookie{"VRUSS", "OTHER-ACCOUNT", "127.0.0.1", "/", true, false, std::nullopt});
  cookies.setCookie(kit::Cookie{"lang", "zh", "127.0.0.1", "/", true, false, std::nullopt});
  for (const char* path : {"/v2/koru/center/getportrait", "/v2/koru/center/setportrait",
                           "/v2/koru/center/filluname", "/v2/koru/login"}) {
    service.on("POST", path, Answer::json(R"({"errno":0})"));
  }
  Outcome portrait, upload, uname, plain;
  login.getPortraitInfo(model(), finish(portrait, true), finish(portrait, false));
  login.uploadPortrait(kit::Bytes{0xFF, 0xD8}, "jpeg", model(), finish(upload, true), finish(upload, false));
  login.fillUname("zhang san", model(), finish(uname, true), finish(uname, false));
  login.postRequestWithURL(service.httpsBase() + "/v2/koru/login", {{"a", "b"}}, finish(plain, true),
                           finish(plain, false));
  ASSERT_TRUE(kit::RunLoop::main().runUntil(
      [&] { return portrait.done && upload.done && uname.done && plain.done; }));
  std::map<std::string, std::string> sent;
  // The map keeps the last request per path, and a request without a Cookie header records an
  // empty string.
  for (const auto& request : service.requests()) sent[request.path] = request.header("Cookie").value_or("");
  EXPECT_EQ(sent["/v2/koru/center/getportrait"], "lang=zh");
  EXPECT_EQ(sent["/v2/koru/center/setportrait"], "lang=zh");
  EXPECT_EQ(sent["/v2/koru/center/filluname"], "lang=zh");
  // The generic post sends every stored cookie, joined by "; ".
  EXPECT_EQ(sent["/v2/koru/login"], "VRUSS=OTHER-ACCOUNT; lang=zh");
  cookies.clear();
}

TEST_F(LoginServiceTest, FillUnameReportsTheCompletedName) {
  service.on(
      "POST", "/v2/koru/center/filluname",
      Answer::json(
          R"({"errno":110000,"uid":"42","uname":"zhang","vruss":"V2","ptoken":"P","displayname":"z"})"));
  std::optional<std::string> notified;
  auto token = kit::NotificationCenter::defaultCenter().addObserver(
      kFillUnameSucceedNotification,
      [&](const kit::Notification& n) { notified = loginModelOfNotification(n)->uname; });
  Outcome outcome;
  login.fillUname("zhang", model(), finish(outcome, true), finish(outcome, false));
  wait(outcome);
  // The observer is removed before the locals it references go out of scope.
  kit::NotificationCenter::defaultCenter().removeObserver(token);
  EXPECT_TRUE(outcome.completed);
  EXPECT_EQ(notified, "zhang");
}

TEST_F(LoginServiceTest, TransportFailureAndCancelledRequests) {
  const std::string closed = "http://127.0.0.1:" + std::to_string(service.httpPort());
  // After the service stops, its old port refuses connections, so the post fails in transport.
  service.stop();
  Outcome outcome;
  login.postRequestWithURL(closed + "/v2/koru/login", {}, finish(outcome, true), finish(outcome, false));
  wait(outcome);
  EXPECT_FALSE(outcome.completed);
  EXPECT_TRUE(outcome.reply["errno"].is_string());
  // A transport failure reports errno as the string "-1004", unlike the numeric -100 used for a
  // body that is not JSON.
  EXPECT_EQ(outcome.reply["errno"], "-1004");
  EXPECT_TRUE(outcome.reply["errmsg"].is_string());

  ASSERT_TRUE(service.start());
  // The port is read again after the restart because the service may now listen on a different
  // one.
  const std::string base = "http://127.0.0.1:" + std::to_string(service.httpPort());
  service.stall("POST", "/v2/koru/login");
  Outcome cancelled;
  login.postRequestWithURL(base + "/v2/koru/login", {}, finish(cancelled, true), finish(cancelled, false));
  // Waiting for the stalled request ensures clearAllRequest cancels a request that is already in
  // flight.
  service.waitForRequest(1);
  login.clearAllRequest();
  service.releaseStalled();
  // After the stalled reply is released, the run loop is drained so that any late callback would
  // have had its chance to set done.
  kit::RunLoop::main().fastForward();
  EXPECT_FALSE(cancelled.done);
}

TEST_F(LoginServiceTest, QrCodeLoginsInBothDirections) {
  std::vector<std::pair<std::string, std::map<std::string, std::string>>> seen;
  service.on("POST", "/v2/koru/qrlogin", [&](const RecordedRequest& request) {
    auto form = parseForm(request.body);
    seen.emplace_back(request.query, form);
    const bool signedWell = signatureHolds(form, passporttest::PassportServer::kAppKey);
    // Only a correctly signed request with cmd "ok" is confirmed; anything else gets errno 7,
    // which the service routes to the error callback.
    return Answer::json(signedWell && form["cmd"] == "ok" ? R"({"errno":0,"state":"confirmed"})"
                                                          : R"({"errno":7})");
  });

  Outcome toPC;
  login.loginFromAppToPC(*model(), "ok", "s1", finish(toPC, true), finish(toPC, false));
  wait(toPC);
  EXPECT_TRUE(toPC.completed) << toPC.reply.dump();
  EXPECT_EQ(toPC.reply["state"], "confirmed");

  Outcome toApp;
  login.loginFromPCToApp("expired", "s2", finish(toApp, true), finish(toApp, false));
  wait(toApp);
  EXPECT_FALSE(toApp.completed);

  ASSERT_EQ(seen.size(), 2u);
  // The query string marks the direction: lp=pc for app to computer and lp=app for the reverse.
  EXPECT_EQ(seen[0].first, "lp=pc");
  EXPECT_EQ(seen[0].second["vruss"], "V+/=&42");
  EXPECT_EQ(seen[0].second["ptoken"], "P 42");
  EXPECT_EQ(seen[0].second["stoken"], "S42");
  EXPECT_EQ(seen[0].second["sign"], "s1");
  // appid and tpl are added by the login service, not taken from the model.
  EXPECT_EQ(seen[0].second["appid"], "1");
  EXPECT_EQ(seen[0].second["tpl"], "kestrova");
  // The computer-to-app direction carries no account.
  EXPECT_EQ(seen[1].first, "lp=app");
  EXPECT_EQ(seen[1].second["cmd"], "expired");
  EXPECT_EQ(seen[1].second["sign"], "s2");
  EXPECT_FALSE(seen[1].second.count("vruss"));
  EXPECT_FALSE(seen[1].second.count("ptoken"));
}

TEST_F(LoginServiceTest, ReloginAndUidLoginFromStoredActionInformation) {
  auto& store = KORULoginShareService::sharedInstance();
  // Two accounts are stored. accounttype "3" turns into isphone "1" on the wire, and accounttype
  // "1" into isphone "0".
  ASSERT_TRUE(store.saveLoginActionInfo(
      {{"uid", "42"}, {"ubi", "U"}, {"account", "13800138000"}, {"accounttype", "3"}, {"password", "stored"}}));
  ASSERT_TRUE(store.saveLoginActionInfo(
      {{"uid", "43"}, {"ubi", "W"}, {"account", "name"}, {"accounttype", "1"}, {"password", "other"}}));
  std::vector<std::map<std::string, std::string>> forms;
  service.on("POST", "/v2/koru/login", [&](const RecordedRequest& request) {
    auto form = parseForm(request.body);
    forms.push_back(form);
    // A bad signature gets errno 9 and a password of "wrong" gets errno 4. Any other request
    // succeeds with uid 42 when UBI is "U" and 43 otherwise, so the stored ubi must reach the form
    // as UBI.
    if (!signatureHolds(form, passporttest::PassportServer::kAppKey)) return Answer::json(R"({"errno":9})");
    if (form["password"] == "wrong") return Answer::json(R"({"errno":4})");
    return Answer::json(
        kit::Value({{"errno", 0}, {"uid", form["UBI"] == "U" ? "42" : "43"}, {"vruss", "fresh"}, {"displayname", "d"}})
            .dump());
  });
  int notified = 0;
  auto observer = kit::NotificationCenter::defaultCenter().addObserver(
      kLoginSucceedNotification, [&](const kit::Notification&) { ++notified; });

  // A relogin stores the account as current and local.
  int completed = 0, failed = 0;
  ASSERT_TRUE(login.reloginWithUid("42", [&] { ++completed; }, [&] { ++failed; }));
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return completed + failed == 1; }));
  EXPECT_EQ(completed, 1);
  ASSERT_NE(store.readCurrentLoginModel(), nullptr);
  EXPECT_EQ(store.readCurrentLoginModel()->uid, "42");
  EXPECT_EQ(store.readCurrentLoginModel()->vruss, "fresh");
  ASSERT_EQ(store.readLocalLoginModelList().size(), 1u);
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_EQ(forms[0]["isphone"], "1");
  EXPECT_EQ(forms[0]["password"], "stored");
  EXPECT_EQ(forms[0]["username"], "13800138000");
  // crypttype and cert_id are fixed values sent with the stored password.
  EXPECT_EQ(forms[0]["crypttype"], "11");
  EXPECT_EQ(forms[0]["cert_id"], "2");

  // A uid login with the caller's password hands the reply back and stores nothing.
  Outcome byUid;
  ASSERT_TRUE(login.loginWithUid("43", "given", finish(byUid, true), finish(byUid, false)));
  wait(byUid);
  EXPECT_TRUE(byUid.completed);
  EXPECT_EQ(byUid.reply["uid"], "43");
  EXPECT_EQ(forms.back()["isphone"], "0");
  EXPECT_EQ(forms.back()["password"], "given");
  // A uid login leaves the current account and the local list exactly as the relogin left them.
  EXPECT_EQ(store.readCurrentLoginModel()->uid, "42");
  EXPECT_EQ(store.readLocalLoginModelList().size(), 1u);

  // A refused password goes to the error callbacks.
  Outcome refused;
  ASSERT_TRUE(login.loginWithUid("43", "wrong", finish(refused, true), finish(refused, false)));
  wait(refused);
  EXPECT_FALSE(refused.completed);
  EXPECT_EQ(refused.reply["errno"], 4);

  // Neither relogin nor uid login posts kLoginSucceedNotification.
  EXPECT_EQ(notified, 0);
  kit::NotificationCenter::defaultCenter().removeObserver(observer);
}
