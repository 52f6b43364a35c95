/*
 * Tests the push module's timer messages. It covers how message bodies are built for each target
 * and trigger, how argument checks refuse calls before anything is sent, and how answers from
 * "/rest/2.0/platform/timer" reach the callbacks. OrbitraPushMessageBodies is checked directly as
 * a set of builders. OrbitraPush is driven through its public calls with success and failure
 * callbacks. OrbitraPushImpl is called directly to check its own refusals and the JSON body each
 * method sends. One test covers the acknowledgement FeedbackSender posts to the feedback host.
 */
#include <gtest/gtest.h>

#include "PushTestSupport.h"
#include "kit/security/Base64.h"
#include "platform/modules/push/FeedbackSender.h"

using orbitra::OrbitraPush;
using orbitra::OrbitraPushMessage;
using orbitra::OrbitraPushMessageBodies;
using orbitra::OrbitraPushMessageContent;
using orbitra::OrbitraPushTimerMessage;
using orbitra::OrbitraTimeTrigger;
using orbitra::PushTarget;
using platformtest::PushWorld;
using sampleservice::Answer;

namespace {

// A text message with msg_keys "k1", which the bodies carry as params.msg_keys.
OrbitraPushMessage plain(const std::string& text) {
  OrbitraPushMessage message;
  message.msgKeys = "k1";
  message.setMessage(text);
  return message;
}

// Hands the facade a key and downcasts its push module; callers create the world first.
std::shared_ptr<OrbitraPush> module() {
  orbitra::Orbitra::initWithApiKey("platform-key-000000000001");
  return std::dynamic_pointer_cast<OrbitraPush>(orbitra::Orbitra::getPush());
}

}  // namespace

TEST(PushMessage, TriggerMembersDependOnTheTarget) {
  const OrbitraTimeTrigger empty;
  const auto all = OrbitraPushMessageBodies::createPushMessage(plain("hi"), empty);
  // With no target and an empty trigger, the body holds time "1" and push_type 3. A tag target
  // (push_type 2), or no trigger at all, leaves time out.
  EXPECT_EQ(all["time"], "1");
  EXPECT_EQ(all["method"], "create");
  EXPECT_EQ(all["type"], "push");
  EXPECT_EQ(all["params"]["push_type"], 3);
  const PushTarget tag{PushTarget::kTag, std::nullopt, std::nullopt, "vip"};
  EXPECT_FALSE(OrbitraPushMessageBodies::createPushMessage(plain("hi"), tag, empty).contains("time"));
  EXPECT_FALSE(OrbitraPushMessageBodies::createPushMessage(plain("hi"), std::nullopt).contains("time"));
  OrbitraTimeTrigger dated;
  // The date is cut to whole seconds and sent as text: 1425549600.75 becomes "1425549600".
  dated.triggerDate = 1425549600.75;
  dated.triggerCrontab = "0 8 * * *";
  const auto body = OrbitraPushMessageBodies::createModifyMessage("t1", tag, dated, plain("hi"));
  EXPECT_EQ(body["time"], "1425549600");
  EXPECT_EQ(body["crontab"], "0 8 * * *");
  EXPECT_EQ(body["method"], "modify");
  EXPECT_EQ(body["params"]["push_type"], 2);
  EXPECT_EQ(body["params"]["tag"], "vip");
}

TEST(PushMessage, TheLastOfMessageAndNotificationIsSent) {
  OrbitraPushMessageContent content;
  content.title = "T";
  content.androidParams.emplace();
  content.androidParams->openType = 2;
  content.androidParams->pkgName = "p";
  content.custom_content = {{"k", "v"}};
  content.iOSParams.emplace();
  content.iOSParams->badge = 3;

  OrbitraPushMessage first;
  // Each setter returns the message, and the later call decides its kind. Message last gives type
  // 0 with the text Base64-encoded; notification last gives type 1.
  first.setNotification(content).setMessage("hello");
  auto params = OrbitraPushMessageBodies::buildPushMessageParams(first, PushTarget{});
  EXPECT_EQ(params["message_type"], 0);
  EXPECT_EQ(params["messages"], kit::base64Encode(std::string("hello")));

  OrbitraPushMessage second;
  second.setMessage("hello").setNotification(content);
  params = OrbitraPushMessageBodies::buildPushMessageParams(second, PushTarget{});
  EXPECT_EQ(params["message_type"], 1);
  // messages holds the notification as JSON text, which is parsed back to check it.
  const auto text = kit::Value::parse(params["messages"].get<std::string>());
  EXPECT_EQ(text["title"], "T");
  // Numbers are written as strings; builder id and basic style default to "0" when unset.
  EXPECT_EQ(text["notification_builder_id"], "0");
  EXPECT_EQ(text["notification_basic_style"], "0");
  EXPECT_EQ(text["open_type"], "2");
  EXPECT_EQ(text["pkg_name"], "p");
  EXPECT_EQ(text["custom_content"], kit::Value({{"k", "v"}}));
  EXPECT_EQ(text["aps"]["badge"], "3");
}

TEST(PushMessage, NotificationStyleBits) {
  orbitra::OrbitraPushNotificationStyle style;
  // The default style is 7; 5 turns vibrate off and leaves alert and dismiss on.
  EXPECT_EQ(style.getNotificationStyle(), 7);
  style.setNotificationStyle(5);
  EXPECT_TRUE(style.isAlertEnabled);
  EXPECT_FALSE(style.isVibrateEnabled);
  EXPECT_TRUE(style.isDismissable);
  style.setNotificationStyle(9);
  // Style 9 reads back as 5, so its 8 bit is not kept.
  EXPECT_EQ(style.getNotificationStyle(), 5);
}

TEST(PushMessage, ArgumentChecksCountUTF16Units) {
  PushWorld world;
  ASSERT_TRUE(world.world().started());
  auto push = module();
  std::vector<std::tuple<std::string, int, std::string>> failures;
  auto failure = [&](const std::string& method, int code, const std::string& message) {
    failures.emplace_back(method, code, message);
  };
  // "好" is one unit, "😀" two.
  std::string user;
  for (int i = 0; i < 100; ++i) user += "好";
  for (int i = 0; i < 50; ++i) user += "😀";
  // The user text is 100 one-unit and 50 two-unit characters, 200 units. With 57 channel
  // characters the pair reaches 257 and fails the 256 limit.
  push->pushMessage(user, std::string(57, 'c'), plain("x"), std::nullopt, nullptr, failure);
  // 129 tag characters exceed 128. The message given with a trigger ends in a space; the one
  // without a trigger does not.
  push->pushMessageToTag(std::string(129, 't'), plain("x"), OrbitraTimeTrigger{}, nullptr, failure);
  push->pushMessageToTag(std::string(129, 't'), plain("x"), std::nullopt, nullptr, failure);
  // An empty timer id, a missing target and trigger, or a missing query each fail with "parameter
  // error".
  push->fetchMessage("", nullptr, failure);
  push->replaceMessage("t1", std::nullopt, std::nullopt, nullptr, failure);
  push->listMessage(std::nullopt, nullptr, failure);
  const std::vector<std::tuple<std::string, int, std::string>> expected = {
      {"push_msg", -1, "user ID and channel ID name longer than 256"},
      {"push_msg", -1, "tag length longer than 128 "},
      {"push_msg", -1, "tag length longer than 128"},
      {"fetch_msg", -1, "parameter error"},
      {"replace_msg", -1, "parameter error"},
      {"list_msg", -1, "parameter error"},
  };
  // Every failure is reported during its own call, so they arrive in call order.
  EXPECT_EQ(failures, expected);
  kit::RunLoop::main().fastForward();
  EXPECT_TRUE(world.service().requests().empty());
}

TEST(PushMessage, APushToATagGoesToTheTimerEndpointAndAnswersWithItsId) {
  PushWorld world;
  ASSERT_TRUE(world.world().started());
  world.service().on("POST", "/rest/2.0/platform/timer",
                     Answer::json(R"({"request_id":"r","response_params":{"timer_id":"t9"}})"));
  auto push = module();
  std::optional<std::string> timerId;
  // 128 characters is still allowed: the limit includes its bound.
  push->pushMessageToTag(
      std::string(128, 't'), plain("hello"), std::nullopt, [&](const std::string& id) { timerId = id; },
      nullptr);
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return timerId.has_value(); }));
  EXPECT_EQ(*timerId, "t9");
  const auto request = world.service().requests().at(0);
  EXPECT_EQ(request.scheme, "https");
  // The timer endpoint uses Basic authorization built on the push key.
  EXPECT_EQ(request.header("authorization"),
            "Basic " + kit::base64Encode(std::string("Application:") + PushWorld::kPushKey));
  const auto body = kit::Value::parse(request.body);
  EXPECT_EQ(body["params"]["tag"], std::string(128, 't'));
  EXPECT_EQ(body["params"]["msg_keys"], "k1");
}

TEST(PushMessage, ListAnswersAreReadUpToTheItemsPresent) {
  PushWorld world;
  ASSERT_TRUE(world.world().started());
  // count says 5 but only two timers are present; the list holds just those two.
  world.service().on(
      "POST", "/rest/2.0/platform/timer",
      Answer::json(
          R"({"response_params":{"count":5,"timers":[)"
          R"({"timer_id":"a","time":1425549600,"params":{"tag":"vip","message_type":0,"messages":"aGk="}},)"
          R"({"timer_id":"b","time":0,"crontab":"0 8 * * *","params":{"message_type":1,)"
          R"("messages":"{\"title\":\"T\",\"android\":{\"open_type\":2,\"package_name\":\"p\",)"
          R"(\"notification_basic_style\":5},\"aps\":{\"badge\":2}}"}}]}})"));
  auto push = module();
  std::optional<std::vector<OrbitraPushTimerMessage>> list;
  push->listMessage(
      orbitra::OrbitraQuery(), [&](const auto& messages) { list = messages; }, nullptr);
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return list.has_value(); }));
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].timerId, "a");
  EXPECT_EQ((*list)[0].trigger.triggerDate, 1425549600.0);
  EXPECT_EQ((*list)[0].tag, "vip");
  // A type-0 entry keeps its messages as raw text.
  EXPECT_EQ((*list)[0].messageString, "aGk=");
  // A time of 0 leaves the trigger date empty and keeps only the crontab.
  EXPECT_FALSE((*list)[1].trigger.triggerDate);
  EXPECT_EQ((*list)[1].trigger.triggerCrontab, "0 8 * * *");
  // A type-1 entry's messages are parsed: package_name fills pkgName, and basic style 5 turns
  // vibrate off.
  const auto& content = (*list)[1].messageContent;
  EXPECT_EQ(content.title, "T");
  ASSERT_TRUE(content.androidParams);
  EXPECT_EQ(content.androidParams->pkgName, "p");
  EXPECT_FALSE(content.androidParams->notificationBasicStyle->isVibrateEnabled);
  EXPECT_EQ(content.iOSParams->badge, 2);
  // An empty query sends no params member.
  EXPECT_EQ(kit::Value::parse(world.service().requests().at(0).body),
            kit::Value({{"method", "list"}, {"type", "push"}}));
}

TEST(PushMessage, TheImplementationChecksOnceMoreAndSendsEachMethodsBody) {
  PushWorld world;
  ASSERT_TRUE(world.world().started());
  world.service().on("POST", "/rest/2.0/platform/timer", Answer::json(R"({"response_params":{}})"));
  module();
  using orbitra::OrbitraPushImpl;
  // Failed checks: nothing sent.
  OrbitraPushImpl::pushMessage(std::nullopt, OrbitraTimeTrigger{});
  OrbitraPushImpl::pushMessage(PushTarget{PushTarget::kTag, std::nullopt, std::nullopt, "vip"}, std::nullopt,
                               std::nullopt);
  OrbitraPushImpl::listMessage(std::nullopt);
  OrbitraPushImpl::fetchMessage("");
  OrbitraPushImpl::replaceMessage("", PushTarget{}, OrbitraTimeTrigger{}, plain("x"));
  OrbitraPushImpl::replaceMessage("t1", PushTarget{}, OrbitraTimeTrigger{}, std::nullopt);
  OrbitraPushImpl::removeMessage("");
  kit::RunLoop::main().fastForward();
  EXPECT_TRUE(world.service().requests().empty());

  orbitra::OrbitraQuery query;
  // equals adds the value itself; greaterThan adds an object under "$gt".
  query.equals("tag", "vip").greaterThan("time", 5);
  OrbitraTimeTrigger crontab;
  crontab.triggerCrontab = "0 8 * * *";
  const std::vector<std::pair<std::function<void()>, kit::Value>> cases = {
      {[&] { OrbitraPushImpl::listMessage(query); },
       {{"method", "list"}, {"type", "push"}, {"params", {{"tag", "vip"}, {"time", {{"$gt", 5}}}}}}},
      {[&] { OrbitraPushImpl::listMessage(orbitra::OrbitraQuery()); },
       {{"method", "list"}, {"type", "push"}}},
      {[&] { OrbitraPushImpl::fetchMessage("t1"); },
       {{"method", "describe"}, {"type", "push"}, {"timer_id", "t1"}}},
      {[&] { OrbitraPushImpl::removeMessage("t2"); },
       {{"method", "remove"}, {"type", "push"}, {"timer_id", "t2"}}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Clearing before each call lets waitForRequest(1) catch exactly this call's request.
    world.service().clearRequests();
    cases[i].first();
    const auto request = world.service().waitForRequest(1);
    ASSERT_TRUE(request) << i;
    EXPECT_EQ(kit::Value::parse(request->body), cases[i].second) << i;
  }

  // Pushes and replacements carry their target and trigger.
  struct Sent {
    std::function<void()> call;
    const char* method;
    int pushType;
    const char* targetKey;
    const char* targetValue;
    bool hasCrontab;
  };
  const Sent sent[] = {
      {[&] { OrbitraPushImpl::pushMessage(plain("hi"), crontab); }, "create", 3, nullptr, nullptr, true},
      {[&] {
         OrbitraPushImpl::pushMessage(PushTarget{PushTarget::kUser, "u1", "c1", std::nullopt}, plain("hi"),
                                      std::nullopt);
       },
       "create", 1, "channel_id", "c1", false},
      {[&] {
         OrbitraPushImpl::replaceMessage(
             "t3", PushTarget{PushTarget::kTag, std::nullopt, std::nullopt, "vip"}, crontab, plain("hi"));
       },
       "modify", 2, "tag", "vip", true},
  };
  for (const auto& s : sent) {
    world.service().clearRequests();
    s.call();
    const auto request = world.service().waitForRequest(1);
    ASSERT_TRUE(request) << s.method;
    const auto body = kit::Value::parse(request->body);
    EXPECT_EQ(body["method"], s.method);
    EXPECT_EQ(body["params"]["push_type"], s.pushType);
    EXPECT_EQ(body.contains("crontab"), s.hasCrontab);
    if (s.targetKey) {
      EXPECT_EQ(body["params"][s.targetKey], s.targetValue);
    }
  }
}

TEST(PushMessage, TheAcknowledgementCarriesTheAppAndMessageIds) {
  PushWorld world;
  ASSERT_TRUE(world.world().started());
  // The feedback host points at the plain-HTTP port, so the acknowledgement is checked as http.
  platformtest::ScopedEnvironment host("KESTROVA_PUSH_FEEDBACK_HOST",
                                       "127.0.0.1:" + std::to_string(world.service().httpPort()));
  // The 500 answer does not matter; only the request that was sent is checked.
  world.service().on("POST", "/rest/2.0/channel/channel", Answer{500, {}, "ignored"});
  auto exchange = orbitra::FeedbackSender::sender("app 1", "m&2");
  const auto request = world.service().waitForRequest(1);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->scheme, "http");
  EXPECT_EQ(request->path, "/rest/2.0/channel/channel");
  const auto fields = platformtest::formFields(request->body);
  EXPECT_EQ(fields.at("appid"), "app 1");
  // The space and '&' in the ids survive form encoding and come back decoded.
  EXPECT_EQ(fields.at("msg_id"), "m&2");
  // The timestamp is compared with the utility's current seconds, read after the request arrived.
  EXPECT_EQ(fields.at("timestamp"), std::to_string(orbitra::OrbitraPushUtility::getCurrentSenconds()));
  // The exchange is awaited so it does not outlive the world.
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return exchange->isFinished(); }));
}

TEST(PushMessage, UnreadableAndCodelessTimerAnswersFail) {
  PushWorld world;
  ASSERT_TRUE(world.world().started());
  auto push = module();
  struct Case {
    const char* answer;
    int code;
  };
  // An HTML body gives 10002, and JSON with neither error_code nor response_params gives -1. A
  // nonzero error_code is passed through. error_code 0, or response_params alone, counts as
  // success, reported as "success".
  const Case cases[] = {
      {"<html>busy</html>", 10002},
      {R"({"request_id":"r"})", -1},
      {R"({"error_code":30608,"error_msg":"no such timer"})", 30608},
      {R"({"error_code":0})", 0},
      {R"({"response_params":{}})", 0},
  };
  for (const auto& c : cases) {
    world.service().on("POST", "/rest/2.0/platform/timer", Answer{200, {}, c.answer});
    std::optional<int> failed;
    std::optional<std::string> succeeded;
    push->removeMessage(
        "t1", [&](const std::string& result) { succeeded = result; },
        [&](const std::string& method, int code, const std::string&) {
          EXPECT_EQ(method, "remove_msg");
          failed = code;
        });
    // Either callback ends the wait; the case's code says which one was expected.
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return failed || succeeded; })) << c.answer;
    if (c.code == 0) {
      EXPECT_EQ(succeeded, "success") << c.answer;
    } else {
      EXPECT_EQ(failed, c.code) << c.answer;
    }
  }
}
