#pragma once
// What the feedback client keeps on the device, in the app's Documents folder: the temporary mark
// of a user without an account id ("recorder.plist", key "TempMark"), a draft ("draft.plist") and
// the replies seen ("reply.plist": "new" and "readed" lists of replies keyed by "msg_id"). Each file
// is one JSON dictionary, written atomically.

#include <filesystem>
#include <optional>
#include <string>

#include "kit/foundation/Value.h"

namespace feedback {

class DataManager {
 public:
  static std::filesystem::path getRecorderFilePath();
  // The recorder dictionary; the file is created with an empty mark when it is missing.
  static kit::Value getRecorderFileDictionary();
  static std::string getTempMarkFromRecorderFile();
  static bool writeTempMarkToRecorderFileWithTempMarkString(const std::string& mark);

  // The draft: the text and contact the user left unsent.
  static std::optional<kit::Value> getDraft();
  static bool saveDraft(const kit::Value& draft);
  static void removeDraft();

  // Replies: new ones join "new" (a reply whose "msg_id" is known already is skipped); reading one
  // moves it to "readed".
  static kit::Value getReplyFileDictionary();
  static bool addNewReplies(const kit::Value& replies);
  static bool markReplyRead(const std::string& msgId);
};

}  // namespace feedback
