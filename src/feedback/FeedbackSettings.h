#pragma once
// Where the feedback service is and how the client introduces itself. The host is compiled in and
// the environment may send it elsewhere (KESTROVA_FEEDBACK_HOST, "HOST:PORT"); the access token and
// the default user name are settings (KESTROVA_FEEDBACK_TOKEN / "FeedbackToken",
// KESTROVA_FEEDBACK_USER_NAME / "FeedbackUserName" of the app package's description), never literals.

#include <string>

namespace feedback {

class FeedbackSettings {
 public:
  // "http://host[:port]/api_mobile".
  static std::string endpoint();
  static std::string accessToken();
  static std::string defaultUserName();
};

}  // namespace feedback
