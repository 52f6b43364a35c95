#pragma once
// The feedback service's answers: Base64 text of a JSON object with "errno" and "data" (holding
// "action" and the action's results), decoded into typed replies.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Bytes.h"
#include "kit/foundation/Value.h"

namespace feedback {

class NetResponedInfo {
 public:
  explicit NetResponedInfo(const kit::Value& answer);
  virtual ~NetResponedInfo() = default;

  int errNo = 0;
  // The service's description of errNo; "" for a number it does not list.
  std::string errDescring;
  std::string from;
  std::string product;
  std::string action;
  int isLogin = 0;
  std::int64_t uid = -1;
  std::string tmpId;

  static std::string describeError(int errNo);
};

struct MyCategory {
  std::string ID;
  std::string name;
  std::string prompt;
};

class CategoryInfo : public NetResponedInfo {
 public:
  explicit CategoryInfo(const kit::Value& answer);
  std::vector<MyCategory> category;
};

class ReplyInfo : public NetResponedInfo {
 public:
  explicit ReplyInfo(const kit::Value& answer);
  int count = 0;
  // The replies whose "msg_id", "content" and "reply" are all texts.
  std::vector<kit::Value> contents;
};

class SumitSuccessInfo : public NetResponedInfo {
 public:
  explicit SumitSuccessInfo(const kit::Value& answer);
  std::vector<std::string> msg;
};

class FeedbackInfo : public NetResponedInfo {
 public:
  using NetResponedInfo::NetResponedInfo;
};

class FeedbackParser {
 public:
  // The answer object inside the Base64 bytes; none when they are not Base64 of a JSON object.
  static std::optional<kit::Value> decodeAnswer(const kit::Bytes& data);
  // The typed reply for the answer's action; none for bytes that are not an answer, or an
  // action the client does not know.
  static std::shared_ptr<NetResponedInfo> parserFeedback(const std::optional<kit::Bytes>& data);
};

}  // namespace feedback
