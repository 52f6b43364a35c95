/*
 * Keeps the feedback client's small JSON files in the Documents folder, reading each whole into a
 * kit::Value, changing it in memory and writing it back atomically with two-space indentation. A
 * file that cannot be read gives no value; only the recorder file is recreated on the spot, while
 * the reply file is repaired in memory until the next write. Every method reads its file again, so
 * nothing is cached between calls.
 */
#include "feedback/DataManager.h"

#include "kit/foundation/AppFolders.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/Json.h"

namespace feedback {

namespace {

constexpr const char* kTempMarkKey = "TempMark";

std::filesystem::path documentsFile(const char* name) { return kit::AppFolders::documents() / name; }

std::optional<kit::Value> readDictionary(const std::filesystem::path& path) {
  const auto text = kit::readFile(path);
  if (!text) return std::nullopt;
  return kit::parseJsonObject(*text);
}

bool writeDictionary(const std::filesystem::path& path, const kit::Value& dictionary) {
  return kit::writeFileAtomically(path, dictionary.dump(2));
}

// Linear scan; items that are not objects or lack msg_id never match.
bool knownId(const kit::Value& list, const kit::Value& id) {
  for (const auto& item : list)
    if (item.is_object() && item.contains("msg_id") && item["msg_id"] == id) return true;
  return false;
}

}  // namespace

std::filesystem::path DataManager::getRecorderFilePath() { return documentsFile("recorder.plist"); }

kit::Value DataManager::getRecorderFileDictionary() {
  // A missing or unparsable file is replaced by a dictionary holding an empty mark; the write
  // result is ignored, and the fresh dictionary is returned even when it could not be saved.
  if (auto dictionary = readDictionary(getRecorderFilePath())) return *dictionary;
  kit::Value fresh = {{kTempMarkKey, ""}};
  writeDictionary(getRecorderFilePath(), fresh);
  return fresh;
}

std::string DataManager::getTempMarkFromRecorderFile() {
  const kit::Value dictionary = getRecorderFileDictionary();
  const auto it = dictionary.find(kTempMarkKey);
  // A missing or non-string mark reads as empty, the same as no mark.
  return it != dictionary.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool DataManager::writeTempMarkToRecorderFileWithTempMarkString(const std::string& mark) {
  // Read-modify-write keeps any other keys in the recorder file.
  kit::Value dictionary = getRecorderFileDictionary();
  dictionary[kTempMarkKey] = mark;
  return writeDictionary(getRecorderFilePath(), dictionary);
}

std::optional<kit::Value> DataManager::getDraft() { return readDictionary(documentsFile("draft.plist")); }

bool DataManager::saveDraft(const kit::Value& draft) {
  if (!draft.is_object()) return false;
  return writeDictionary(documentsFile("draft.plist"), draft);
}

void DataManager::removeDraft() {
  std::error_code error;
  // The error_code form reports a failure instead of throwing, so removing a draft that does not
  // exist does nothing.
  std::filesystem::remove(documentsFile("draft.plist"), error);
}

kit::Value DataManager::getReplyFileDictionary() {
  kit::Value dictionary = readDictionary(documentsFile("reply.plist")).value_or(kit::Value::object());
  // Missing or non-array lists become empty arrays here, in memory only.
  for (const char* key : {"new", "readed"})
    if (!dictionary.contains(key) || !dictionary[key].is_array()) dictionary[key] = kit::Value::array();
  return dictionary;
}

bool DataManager::addNewReplies(const kit::Value& replies) {
  if (!replies.is_array()) return false;
  kit::Value dictionary = getReplyFileDictionary();
  for (const auto& reply : replies) {
    if (!reply.is_object() || !reply.contains("msg_id")) continue;
    const auto& id = reply["msg_id"];
    // Ids already in either list are skipped, including ones pushed earlier in this same batch, so
    // each reply is stored once.
    if (knownId(dictionary["new"], id) || knownId(dictionary["readed"], id)) continue;
    dictionary["new"].push_back(reply);
  }
  // The file is rewritten even when nothing was added.
  return writeDictionary(documentsFile("reply.plist"), dictionary);
}

bool DataManager::markReplyRead(const std::string& msgId) {
  kit::Value dictionary = getReplyFileDictionary();
  kit::Value& fresh = dictionary["new"];
  for (auto it = fresh.begin(); it != fresh.end(); ++it) {
    // The id must equal the stored msg_id as a JSON string, so a numeric msg_id never matches.
    if (it->is_object() && it->contains("msg_id") && (*it)["msg_id"] == msgId) {
      dictionary["readed"].push_back(*it);
      fresh.erase(it);
      // Returning right after erase keeps the invalidated iterator from being used; only the first
      // match moves.
      return writeDictionary(documentsFile("reply.plist"), dictionary);
    }
  }
  // For an unknown id the file is left untouched.
  return false;
}

}  // namespace feedback
