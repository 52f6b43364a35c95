/*
 * Decodes the service's Base64 JSON answers into typed replies. parserFeedback picks the reply
 * class from the answer's "data.action". Each reply constructor first fills the shared fields
 * through NetResponedInfo, then reads its own list out of "data". Members that are missing or of
 * the wrong type are left at their defaults instead of failing the whole answer.
 */
#include "feedback/FeedbackParser.h"

#include <iostream>

#include "kit/foundation/Json.h"
#include "kit/security/Base64.h"

namespace feedback {

namespace {

// Returns a shared static empty object when "data" is absent or not an object, so callers can run
// find() on the result without checking it.
const kit::Value& dataOf(const kit::Value& answer) {
  static const kit::Value empty = kit::Value::object();
  const auto it = answer.find("data");
  return it != answer.end() && it->is_object() ? *it : empty;
}

// Gives "" for a missing key and for a value that is not a string, such as a number.
std::string textOf(const kit::Value& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A value written as "%@" would write it: texts as they are, anything else as its JSON text.
std::string describe(const kit::Value& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

}  // namespace

// Maps the service's error numbers to its texts; every number not listed, including negative ones,
// gives "".
std::string NetResponedInfo::describeError(int errNo) {
  switch (errNo) {
    case 0:
      return "成功";
    case 3001:
      return "from、token参数不对";
    case 3002:
      return "产品名不对";
    case 3003:
      return "数据为空 或 action/data错误";
    case 3004:
      return "频率过快";
    case 3005:
      return "描述为空或者描述超长";
    case 3006:
      return "uid/临时标识tmp_mark "
             "错误（登陆用户uid存在，若uid不存在则为未登录用户，未登录用户必须带临时标识）";
    case 3007:
      return "read_time不存在";
    default:
      return "";
  }
}

NetResponedInfo::NetResponedInfo(const kit::Value& answer) {
  // Only a whole number in range (or text that is wholly one) is a code; 0.5, 4294967296 or "abc"
  // must not read as success.
  if (const auto* code = kit::memberOf(answer, "errno")) errNo = kit::resultCodeOr(*code, -1);
  // Runs after errNo is read, so an errno that fails the check (errNo -1) gets the "" description.
  errDescring = describeError(errNo);
  const kit::Value& data = dataOf(answer);
  from = textOf(data, "from");
  product = textOf(data, "product");
  action = textOf(data, "action");
  // Non-number values are ignored, so isLogin stays 0 and uid stays -1, as declared.
  if (const auto* it = kit::memberOf(data, "is_login"); it && it->is_number()) isLogin = kit::int32Of(*it);
  if (const auto* it = kit::memberOf(data, "uid"); it && it->is_number()) uid = kit::integerOf(*it);
  tmpId = textOf(data, "tmp_mark");
}

CategoryInfo::CategoryInfo(const kit::Value& answer) : NetResponedInfo(answer) {
  const kit::Value& data = dataOf(answer);
  const auto list = data.find("category_info");
  // With no "category_info" array the category list stays empty, but the base fields are still
  // filled.
  if (list == data.end() || !list->is_array()) return;
  for (const auto& item : *list) {
    // Non-object entries are skipped. A missing key in an object entry gives "" for that field
    // rather than dropping the entry.
    if (!item.is_object()) continue;
    category.push_back({textOf(item, "category_id"), textOf(item, "name"), textOf(item, "prompt")});
  }
}

ReplyInfo::ReplyInfo(const kit::Value& answer) : NetResponedInfo(answer) {
  const kit::Value& data = dataOf(answer);
  const auto info = data.find("reply_info");
  if (info == data.end() || !info->is_object()) return;
  // count is read even when "reply_content" is missing, so it can be non-zero while contents is
  // empty.
  if (const auto* it = kit::memberOf(*info, "count"); it && it->is_number()) count = kit::int32Of(*it);
  const auto list = info->find("reply_content");
  if (list == info->end() || !list->is_array()) return;
  for (const auto& item : *list) {
    if (!item.is_object()) continue;
    bool complete = true;
    // An entry is kept only when all three keys hold strings. One missing or non-string key drops
    // the whole entry.
    for (const char* key : {"msg_id", "content", "reply"}) {
      const auto it = item.find(key);
      complete = complete && it != item.end() && it->is_string();
    }
    if (complete) contents.push_back(item);
  }
}

SumitSuccessInfo::SumitSuccessInfo(const kit::Value& answer) : NetResponedInfo(answer) {
  const kit::Value& data = dataOf(answer);
  const auto list = data.find("msg_ids");
  if (list == data.end() || !list->is_array()) return;
  for (const auto& item : *list)
    if (!item.is_null()) msg.push_back(describe(item));
}

// Yields none for bytes that are not Base64, and for decoded text that does not parse as a JSON
// object.
std::optional<kit::Value> FeedbackParser::decodeAnswer(const kit::Bytes& data) {
  const auto decoded = kit::base64Decode(kit::toString(data));
  if (!decoded) return std::nullopt;
  return kit::parseJsonObject(*decoded);
}

std::shared_ptr<NetResponedInfo> FeedbackParser::parserFeedback(const std::optional<kit::Bytes>& data) {
  if (!data) return nullptr;
  const auto answer = decodeAnswer(*data);
  if (!answer) return nullptr;
  // The answer carries the user's id, mark and the replies to their reports: the console gets
  // its code and size only.
  const auto code = kit::memberOf(*answer, "errno");
  // Prints 0 when errno is absent, and -1 when errno is present but not a usable code.
  std::clog << "responsed = errno " << (code ? kit::resultCodeOr(*code, -1) : 0) << ", " << answer->size()
            << " fields" << std::endl;
  const auto dataIt = answer->find("data");
  if (dataIt == answer->end() || !dataIt->is_object()) return nullptr;
  const auto actionIt = dataIt->find("action");
  if (actionIt == dataIt->end() || !actionIt->is_string()) return nullptr;
  const std::string action = actionIt->get<std::string>();
  // Both of these actions carry only the shared fields, so they share the base type.
  if (action == "submit" || action == "getMark") return std::make_shared<NetResponedInfo>(*answer);
  if (action == "getCategory") return std::make_shared<CategoryInfo>(*answer);
  if (action == "getReply") return std::make_shared<ReplyInfo>(*answer);
  if (action == "submitSuccess") return std::make_shared<SumitSuccessInfo>(*answer);
  return nullptr;
}

}  // namespace feedback
