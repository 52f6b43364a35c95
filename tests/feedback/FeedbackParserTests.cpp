/*
 * Checks FeedbackParser::parserFeedback on hand-built answers encoded as the service sends them,
 * Base64 of JSON text, along with the GetPhoneInfo helpers. Each answer becomes a typed reply
 * chosen by its action, with errNo and errDescring taken from errno. Odd or oversized numbers are
 * clamped or read as -1, and anything that is not such an answer gives null. The last test
 * captures std::clog to check that the parser's log line names the error number and none of the
 * user's data.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <limits>
#include <sstream>

#include "feedback/FeedbackParser.h"
#include "feedback/GetPhoneInfo.h"
#include "kit/security/Base64.h"

using feedback::FeedbackParser;

namespace {

// Same encoding as encodedAnswer in the engine tests, without the HTTP wrapping.
kit::Bytes encoded(const kit::Value& answer) { return kit::toBytes(kit::base64Encode(answer.dump())); }

}  // namespace

TEST(FeedbackParser, EachActionGivesItsTypedReply) {
  const auto categories =
      std::dynamic_pointer_cast<feedback::CategoryInfo>(FeedbackParser::parserFeedback(encoded(
          {{"errno", 0},
           {"data",
            {{"action", "getCategory"},
             {"product", "kestrova"},
             {"uid", 55},
             {"category_info", kit::Value::array({{{"category_id", "1"}, {"name", "功能"}, {"prompt", "p"}},
                                                  {{"category_id", 2}, {"name", "体验"}}})}}}})));
  ASSERT_TRUE(categories);
  EXPECT_EQ(categories->product, "kestrova");
  EXPECT_EQ(categories->uid, 55);
  ASSERT_EQ(categories->category.size(), 2u);
  EXPECT_EQ(categories->category[0].name, "功能");
  // A category_id given as a number is not read, so ID stays empty.
  EXPECT_EQ(categories->category[1].ID, "");

  const auto receipt = std::dynamic_pointer_cast<feedback::SumitSuccessInfo>(FeedbackParser::parserFeedback(
      encoded({{"errno", 0},
               {"data", {{"action", "submitSuccess"}, {"msg_ids", kit::Value::array({"a", nullptr, 7})}}}})));
  ASSERT_TRUE(receipt);
  // msg_ids keeps text and numbers, 7 becoming "7", and skips null.
  EXPECT_EQ(receipt->msg, (std::vector<std::string>{"a", "7"}));

  const auto mark =
      FeedbackParser::parserFeedback(encoded({{"errno", 0}, {"data", {{"action", "getMark"}}}}));
  ASSERT_TRUE(mark);
  // A missing uid reads as -1 and a missing tmp_mark as empty.
  EXPECT_EQ(mark->uid, -1);
  EXPECT_EQ(mark->tmpId, "");
}

TEST(FeedbackParser, ErrorNumbersAreDescribed) {
  const std::pair<int, const char*> cases[] = {
      {0, "成功"}, {3004, "频率过快"}, {3007, "read_time不存在"}, {42, ""}};
  for (const auto& [number, text] : cases) {
    const auto reply =
        FeedbackParser::parserFeedback(encoded({{"errno", number}, {"data", {{"action", "submit"}}}}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->errNo, number);
    EXPECT_EQ(reply->errDescring, text);
  }
}

TEST(FeedbackParser, AnOddErrorNumberIsAFailure) {
  // Digits in a string read as their number. Fractions, other text, booleans, null and anything
  // outside 32 bits (4294967296 is 2^32) read as -1.
  const std::pair<kit::Value, int> cases[] = {{"0", 0},           {"3004", 3004},     {0.5, -1},
                                              {4294967296LL, -1}, {"4294967296", -1}, {-4294967296LL, -1},
                                              {"abc", -1},        {true, -1},         {nullptr, -1}};
  for (const auto& [code, number] : cases) {
    const auto reply =
        FeedbackParser::parserFeedback(encoded({{"errno", code}, {"data", {{"action", "submit"}}}}));
    ASSERT_TRUE(reply) << code.dump();
    EXPECT_EQ(reply->errNo, number) << code.dump();
  }
}

TEST(FeedbackParser, WhatIsNotAnAnswerGivesNothing) {
  EXPECT_FALSE(FeedbackParser::parserFeedback(std::nullopt));
  // This one is not Base64 JSON. The next lines cover a top-level array, data that is not an
  // object, a non-text action and an unknown action.
  EXPECT_FALSE(FeedbackParser::parserFeedback(kit::toBytes("not base64 json")));
  EXPECT_FALSE(FeedbackParser::parserFeedback(encoded(kit::Value::array({1}))));
  EXPECT_FALSE(FeedbackParser::parserFeedback(encoded({{"errno", 0}, {"data", "x"}})));
  EXPECT_FALSE(FeedbackParser::parserFeedback(encoded({{"errno", 0}, {"data", {{"action", 3}}}})));
  EXPECT_FALSE(FeedbackParser::parserFeedback(encoded({{"errno", 0}, {"data", {{"action", "other"}}}})));
}

TEST(FeedbackParser, MachineIdsNameTheirModels) {
  const std::pair<const char*, const char*> cases[] = {{"i386", "emulator"},
                                                       {"iPhone3,3", "iPhone4(vz)"},
                                                       {"iPad2,3", "iPad2"},
                                                       {"iPad2,4", "unknow"},
                                                       {"x86_64", "unknow"}};
  // Known machine ids map to their model names; unknown ones, including iPad2,4 and x86_64, give
  // "unknow".
  for (const auto& [machine, model] : cases) EXPECT_EQ(feedback::GetPhoneInfo::getPhoneType(machine), model);
  const std::string mac = feedback::GetPhoneInfo::getMacAddress();
  // Where no address can be read the result is empty; otherwise it is twelve upper-case hex digits
  // with no separators.
  EXPECT_TRUE(mac.empty() ||
              (mac.size() == 12 && mac.find_first_not_of("0123456789ABCDEF") == std::string::npos));
}

TEST(FeedbackParser, OddNumbersNeverReadAsSuccessAndDeepAnswersAreRefused) {
  struct Case {
    kit::Value code;
    int errNo;
  };
  // 1e19 and 4294967296.0 are out of range and 0.5 is not whole, so all give -1. A real -1 also
  // stays -1, so no case can pass for success 0.
  const Case cases[] = {{0, 0}, {0.5, -1}, {1e19, -1}, {-1, -1}, {3004, 3004}, {4294967296.0, -1}};
  for (const auto& c : cases) {
    const auto reply = FeedbackParser::parserFeedback(encoded(
        {{"errno", c.code}, {"data", {{"action", "getReply"}, {"uid", 1e300}, {"is_login", -1e19},
                                      {"reply_info", {{"count", 1e300}}}}}}));
    ASSERT_TRUE(reply) << c.code.dump();
    EXPECT_EQ(reply->errNo, c.errNo) << c.code.dump();
    // Out-of-range numbers elsewhere clamp to their type's limit instead of failing the answer.
    // uid 1e300 becomes the int64 maximum, is_login -1e19 the int32 minimum, and count 1e300 the
    // int32 maximum.
    EXPECT_EQ(reply->uid, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(reply->isLogin, std::numeric_limits<std::int32_t>::min());
    const auto replies = std::dynamic_pointer_cast<feedback::ReplyInfo>(reply);
    ASSERT_TRUE(replies);
    EXPECT_EQ(replies->count, std::numeric_limits<std::int32_t>::max());
  }
  // 60000 nested arrays: the parser refuses the whole answer instead of giving a reply.
  const std::string deep = std::string(60000, '[') + std::string(60000, ']');
  EXPECT_FALSE(FeedbackParser::parserFeedback(kit::toBytes(kit::base64Encode("{\"data\":" + deep + "}"))));
}

TEST(FeedbackParser, TheConsoleLineGivesTheCodeAndNotTheUsersData) {
  std::ostringstream console;
  // Routes std::clog into console and keeps the old buffer, which is put back right after parsing
  // so nothing later logs into console.
  auto* const kept = std::clog.rdbuf(console.rdbuf());
  const kit::Value answers[] = {
      {{"errno", 0},
       {"data",
        {{"action", "getReply"},
         {"uid", 987654321},
         {"tmp_mark", "mark-7f3a"},
         {"reply_info",
          {{"count", 1},
           {"reply_content",
            kit::Value::array(
                {{{"msg_id", "m1"}, {"content", "我的银行卡被扣款两次"}, {"reply", "已退回"}}})}}}}}},
      {{"errno", 3006}, {"data", {{"action", "xyz"}, {"tmp_mark", "mark-7f3a"}}}},
  };
  for (const auto& answer : answers) FeedbackParser::parserFeedback(encoded(answer));
  std::clog.rdbuf(kept);
  const std::string lines = console.str();
  EXPECT_NE(lines.find("responsed = errno 0"), std::string::npos) << lines;
  EXPECT_NE(lines.find("responsed = errno 3006"), std::string::npos) << lines;
  // Neither the uid, the mark, the message text, the reply, the msg_id nor the unknown action may
  // appear.
  for (const char* secret : {"987654321", "mark-7f3a", "扣款", "已退回", "m1", "xyz"})
    EXPECT_EQ(lines.find(secret), std::string::npos) << secret << " in: " << lines;
}
