/*
 * Drives the feedback engine end to end against a sample service that answers each post according
 * to the action in its Base64 JSON envelope. Each test builds a FeedbackWorld and registers an
 * answer for POST /api_mobile. It then calls the engine with Outcome's success and failure
 * handlers and spins the main run loop until enough callbacks have landed before reading the
 * recorded requests. Without a user id the engine fetches a temporary mark and keeps it through
 * DataManager, so a later engine in the same world reuses it; drafts and replies are kept by
 * DataManager too.
 */
#include <gtest/gtest.h>

#include "FeedbackTestSupport.h"
#include "feedback/DataManager.h"
#include "feedback/FeedbackEngine.h"
#include "feedback/FeedbackParser.h"

using feedback::DataManager;
using feedback::FeedbackEngine;
using feedbacktest::encodedAnswer;
using feedbacktest::envelopeOf;
using feedbacktest::FeedbackWorld;
using sampleservice::Answer;
using sampleservice::RecordedRequest;

namespace {

const char* kURL = "http://feedback/api_mobile";

// Each call gives a fresh engine. The product name it carries is what the getMark envelope reports
// as "product", and the version and date fill product_version and product_update_date in a submit.
std::shared_ptr<FeedbackEngine> engine() {
  auto made = FeedbackEngine::make();
  made->appInfo = feedback::AppInfo{"kestrova", "", "2.3.0", "2.3.0", "2015-03-01"};
  return made;
}

// Answers each action as the service would: a mark, a receipt, categories or replies.
Answer serviceAnswer(const RecordedRequest& request) {
  // The action is read from the posted envelope, so one handler serves every step of a
  // conversation.
  const kit::Value envelope = envelopeOf(request.body);
  const std::string action = envelope.value("action", "");
  if (action == "getMark")
    return encodedAnswer({{"errno", 0}, {"data", {{"action", "getMark"}, {"tmp_mark", "mark-77"}}}});
  // The two replies differ in msg_id type, text "9" against the number 10, so a test can see which
  // one the parser keeps.
  if (action == "getReply")
    return encodedAnswer(
        {{"errno", 0},
         {"data",
          {{"action", "getReply"},
           {"reply_info",
            {{"count", 2},
             {"reply_content", kit::Value::array({{{"msg_id", "9"}, {"content", "q"}, {"reply", "a"}},
                                                  {{"msg_id", 10}, {"content", "q"}, {"reply", "a"}}})}}}}}});
  // Any other action, submit included, gets a success answer that echoes its action with is_login
  // 0.
  return encodedAnswer({{"errno", 0}, {"data", {{"action", action}, {"is_login", 0}}}});
}

// Collects what the engine reports. Both handlers capture this Outcome by pointer, so it must
// outlive every request started with them.
struct Outcome {
  std::vector<kit::Bytes> answers;
  std::vector<kit::Error> errors;
  feedback::SuccessHandler success() {
    return [this](const kit::Bytes& answer) { answers.push_back(answer); };
  }
  feedback::FailureHandler failure() {
    return [this](const kit::Error& error) { errors.push_back(error); };
  }
  // Spins the main run loop until the callbacks of both kinds, earlier ones included, reach count
  // in total, and returns what runUntil reports.
  bool ended(size_t count) {
    return kit::RunLoop::main().runUntil([&] { return answers.size() + errors.size() >= count; });
  }
};

}  // namespace

TEST(FeedbackEngine, ALoggedOutSubmissionFetchesTheMarkKeepsItAndSubmitsWithIt) {
  FeedbackWorld world;
  ASSERT_TRUE(world.started());
  world.service().on("POST", "/api_mobile", serviceAnswer);
  auto client = engine();
  Outcome outcome;

  // No user id is set and the category is empty, so the engine must fetch a mark first. Only the
  // submit's answer reaches the success handler, hence one callback for two requests.
  client->sendFeedback(kURL, std::nullopt, "", "查询太慢", "me@example.com", outcome.success(),
                       outcome.failure());
  ASSERT_TRUE(outcome.ended(1));
  ASSERT_TRUE(outcome.errors.empty());
  auto requests = world.service().requests();
  // Exactly two posts: getMark, then submit.
  ASSERT_EQ(requests.size(), 2u);

  // Each request is the Base64 envelope in the one multipart field "query".
  EXPECT_EQ(requests[0].header("Content-Type"),
            "multipart/form-data; boundary=087aujjujewyxtshaavy94xhndmc820y57srwimssofj0zd");
  EXPECT_EQ(requests[0].body.rfind("--087aujjujewyxtshaavy94xhndmc820y57srwimssofj0zd\r\n", 0), 0u);
  EXPECT_TRUE(requests[0].body.ends_with("\r\n\r\n--087aujjujewyxtshaavy94xhndmc820y57srwimssofj0zd--\r\n"));
  const kit::Value mark = envelopeOf(requests[0].body);
  EXPECT_EQ(mark, kit::Value({{"from", "mobile"},
                              {"token", feedbacktest::kToken},
                              {"action", "getMark"},
                              {"product", "kestrova"}}));

  const kit::Value submit = envelopeOf(requests[1].body);
  EXPECT_EQ(submit["action"], "submit");
  const kit::Value& data = submit["data"];
  EXPECT_EQ(data["tmp_mark"], "mark-77");
  // Without an account the mark is sent and no uid travels.
  EXPECT_FALSE(data.contains("uid"));
  // An empty category is sent as 1.
  EXPECT_EQ(data["category_id"], 1);
  EXPECT_EQ(data["content"], "查询太慢");
  EXPECT_EQ(data["contact"], "me@example.com");
  EXPECT_EQ(data["position"], "");
  EXPECT_EQ(data["network"], "WiFi");
  EXPECT_EQ(data["mobile_edition"], 1);
  EXPECT_EQ(data["product_version"], "2.3.0");
  EXPECT_EQ(data["product_update_date"], "2015-03-01");
  // The mark was written to the recorder file, which is what lets the second engine below skip
  // getMark.
  EXPECT_EQ(DataManager::getTempMarkFromRecorderFile(), "mark-77");
  EXPECT_EQ(feedback::FeedbackParser::parserFeedback(outcome.answers[0])->action, "submit");

  // A second engine (a later launch) submits at once with the stored mark.
  auto later = engine();
  // Category "3" is sent as the number 3, and the position text passes through unchanged.
  later->sendFeedback(kURL, "上海", "3", "再次", "", outcome.success(), outcome.failure());
  // Two callbacks in total, because the first submit's answer is still counted in this Outcome.
  ASSERT_TRUE(outcome.ended(2));
  requests = world.service().requests();
  // One new request only, so no second getMark was posted.
  ASSERT_EQ(requests.size(), 3u);
  const kit::Value again = envelopeOf(requests[2].body);
  EXPECT_EQ(again["action"], "submit");
  EXPECT_EQ(again["data"]["tmp_mark"], "mark-77");
  EXPECT_EQ(again["data"]["category_id"], 3);
  EXPECT_EQ(again["data"]["position"], "上海");
}

TEST(FeedbackEngine, AccountIdsTravelAsSixtyFourBitNumbers) {
  FeedbackWorld world;
  ASSERT_TRUE(world.started());
  world.service().on("POST", "/api_mobile", serviceAnswer);
  auto client = engine();
  // Twelve digits overflow a 32-bit integer, so this checks the id is sent as a 64-bit number, not
  // truncated and not left as text.
  client->userId = "123456789012";
  client->userName = "张三";
  Outcome outcome;
  client->sendFeedback(kURL, "", "9", "text", std::nullopt, outcome.success(), outcome.failure());
  // Both requests are in flight at once, so their order on the wire is not fixed.
  client->getReplyContent(kURL, outcome.success(), outcome.failure());
  ASSERT_TRUE(outcome.ended(2));
  const auto requests = world.service().requests();
  // With a user id set no getMark is posted, hence two requests.
  ASSERT_EQ(requests.size(), 2u);
  kit::Value submit = envelopeOf(requests[0].body);
  kit::Value reply = envelopeOf(requests[1].body);
  // Puts the submit first, whichever order the two posts arrived in.
  if (submit["action"] != "submit") std::swap(submit, reply);
  EXPECT_EQ(submit["data"]["uid"], 123456789012LL);
  EXPECT_EQ(submit["data"]["username"], "张三");
  // Category "9" comes out as 1, unlike "3" in the first test.
  EXPECT_EQ(submit["data"]["category_id"], 1);
  EXPECT_FALSE(submit["data"].contains("tmp_mark"));
  // getReply carries only the uid.
  EXPECT_EQ(reply["data"], kit::Value({{"uid", 123456789012LL}}));

  // The reply is decoded into its typed form: only complete replies are kept.
  std::shared_ptr<feedback::ReplyInfo> replies;
  // Answers arrive in either order; only the one that parses as ReplyInfo is kept.
  for (const auto& answer : outcome.answers) {
    if (auto typed =
            std::dynamic_pointer_cast<feedback::ReplyInfo>(feedback::FeedbackParser::parserFeedback(answer)))
      replies = typed;
  }
  ASSERT_TRUE(replies);
  EXPECT_EQ(replies->count, 2);
  // The service sent two entries, but the one whose msg_id is a number is dropped, while count
  // keeps the service's 2.
  ASSERT_EQ(replies->contents.size(), 1u);
  EXPECT_EQ(replies->contents[0]["msg_id"], "9");
  EXPECT_EQ(replies->errDescring, "成功");
}

TEST(FeedbackEngine, ServerFailuresAndUnreadableAnswersAreFailures) {
  FeedbackWorld world;
  ASSERT_TRUE(world.started());
  auto client = engine();
  client->userId = "42";
  struct Case {
    Answer answer;
    long code;
    const char* description;
  };
  // Each says what went wrong in the user's words, never the HTTP client's.
  const Case cases[] = {
      {encodedAnswer({{"errno", 0}, {"data", {{"action", "submit"}}}}, 500), 500, "服务器暂时无法处理，请稍后重试。"},
      {Answer{503, {{"Content-Type", "text/plain"}}, "busy"}, 503, "服务器暂时无法处理，请稍后重试。"},
      {Answer{200, {}, "<html>not the service</html>"}, feedback::NetwokRequest::kUnreadableAnswer,
       "无法识别服务器的回复。"},
  };
  // The same engine is reused while the service answer changes per case. Each case must end in
  // exactly one failure and no success. A readable success envelope still fails under status 500,
  // and a 200 whose body is not Base64 JSON gets kUnreadableAnswer.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    world.service().on("POST", "/api_mobile", c.answer);
    Outcome outcome;
    client->sendFeedback(kURL, "", "2", "text", "", outcome.success(), outcome.failure());
    ASSERT_TRUE(outcome.ended(1));
    EXPECT_TRUE(outcome.answers.empty());
    ASSERT_EQ(outcome.errors.size(), 1u);
    EXPECT_EQ(outcome.errors[0].code, c.code);
    EXPECT_EQ(outcome.errors[0].localizedDescription, c.description);
  }
}

TEST(FeedbackEngine, AServiceThatNeverAnswersTimesOutInTheUsersWords) {
  FeedbackWorld world;
  ASSERT_TRUE(world.started());
  world.service().stall("POST", "/api_mobile");
  auto client = engine();
  client->userId = "42";
  Outcome outcome;
  client->sendFeedback(kURL, "", "2", "text", "", outcome.success(), outcome.failure());
  // Waits until the post has reached the service before moving the manual clock, so the request is
  // under way when time jumps.
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return !world.service().requests().empty(); }));
  // Moves the manual clock one second past the engine's timeout, with no real waiting.
  world.clock().advance(std::chrono::seconds(static_cast<int>(feedback::NetwokRequest::kTimeoutSeconds) + 1));
  ASSERT_TRUE(outcome.ended(1));
  ASSERT_EQ(outcome.errors.size(), 1u);
  EXPECT_EQ(outcome.errors[0].code, -1001);
  EXPECT_EQ(outcome.errors[0].localizedDescription, "请求超时。");
  // Releases the held request so the service can stop when the world is destroyed.
  world.service().releaseStalled();
}

TEST(FeedbackEngine, AMarkThatIsNotATextFailsTheSubmission) {
  FeedbackWorld world;
  ASSERT_TRUE(world.started());
  // A numeric tmp_mark is not a text mark.
  world.service().on("POST", "/api_mobile",
                     encodedAnswer({{"errno", 0}, {"data", {{"action", "getMark"}, {"tmp_mark", 1234}}}}));
  auto client = engine();
  Outcome outcome;
  client->sendFeedback(kURL, "", "1", "text", "", outcome.success(), outcome.failure());
  ASSERT_TRUE(outcome.ended(1));
  ASSERT_EQ(outcome.errors.size(), 1u);
  EXPECT_EQ(outcome.errors[0].localizedDescription, "获取临时标识失败");
  // Only getMark was posted: the submit is abandoned once the mark is refused.
  EXPECT_EQ(world.service().requests().size(), 1u);
  // An empty result means no mark was kept.
  EXPECT_EQ(DataManager::getTempMarkFromRecorderFile(), "");
}

TEST(FeedbackEngine, NothingIsSentForAnEmptyAddressOrAnIncompleteReport) {
  FeedbackWorld world;
  ASSERT_TRUE(world.started());
  auto client = engine();
  client->userId = "7";
  Outcome outcome;
  // Each call is invalid on its own. This one and getQuestionType get an empty address,
  // sendSuccess gets no payload, and the last submit has empty content.
  client->sendFeedback("", "", "1", "text", "", outcome.success(), outcome.failure());
  client->getQuestionType("", outcome.success(), outcome.failure());
  client->sendSuccess(kURL, std::nullopt, outcome.success(), outcome.failure());
  client->sendFeedback(kURL, "", "1", "", "", outcome.success(), outcome.failure());
  // Runs everything pending so a late request or callback would show. None happens: the engine
  // drops these calls without reporting a failure either.
  kit::RunLoop::main().fastForward();
  EXPECT_TRUE(world.service().requests().empty());
  EXPECT_TRUE(outcome.answers.empty() && outcome.errors.empty());
}

TEST(FeedbackEngine, DraftsAndRepliesAreKeptInDocuments) {
  FeedbackWorld world;
  // The world's fresh folder starts with no draft.
  EXPECT_FALSE(DataManager::getDraft());
  ASSERT_TRUE(DataManager::saveDraft({{"content", "未写完"}, {"contact", "me@example.com"}}));
  EXPECT_EQ((*DataManager::getDraft())["content"], "未写完");
  DataManager::removeDraft();
  EXPECT_FALSE(DataManager::getDraft());

  const kit::Value replies =
      kit::Value::array({{{"msg_id", "1"}, {"reply", "a"}}, {{"msg_id", "2"}, {"reply", "b"}}});
  ASSERT_TRUE(DataManager::addNewReplies(replies));
  ASSERT_TRUE(DataManager::markReplyRead("1"));
  // Adding the same batch again must neither bring the read "1" back into new nor duplicate "2".
  ASSERT_TRUE(DataManager::addNewReplies(replies));
  const kit::Value file = DataManager::getReplyFileDictionary();
  // new holds only unread replies, and readed holds only those marked read.
  ASSERT_EQ(file["new"].size(), 1u);
  EXPECT_EQ(file["new"][0]["msg_id"], "2");
  ASSERT_EQ(file["readed"].size(), 1u);
  EXPECT_EQ(file["readed"][0]["msg_id"], "1");
}
