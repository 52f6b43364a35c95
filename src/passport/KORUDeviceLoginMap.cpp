/*
 * Keeps a set of uid strings as one array in the user defaults. Each call reads the whole array
 * into a local list; the two writers change that copy and store it back, so nothing is held in
 * memory between calls.
 */
#include "passport/KORUDeviceLoginMap.h"

#include <algorithm>
#include <string>
#include <vector>

#include "kit/foundation/UserDefaults.h"

namespace koru {

namespace {

// A missing key gives an empty list, and entries that are not strings are skipped.
std::vector<std::string> readList() {
  std::vector<std::string> list;
  if (auto array = kit::UserDefaults::standard().arrayForKey(KORUDeviceLoginMap::kKey)) {
    for (const auto& item : *array) {
      if (item.is_string()) list.push_back(item.get<std::string>());
    }
  }
  return list;
}

void writeList(const std::vector<std::string>& list) {
  kit::UserDefaults::standard().setArray(KORUDeviceLoginMap::kKey, kit::Value(list));
}

bool hasUid(const KORULoginModel& model) { return model.uid && !model.uid->empty(); }

}  // namespace

bool KORUDeviceLoginMap::modelFromDeviceLogin(const KORULoginModel& model) {
  if (!hasUid(model)) return false;
  auto list = readList();
  return std::find(list.begin(), list.end(), *model.uid) != list.end();
}

// Adds the uid only when it is absent. Even with no uid the array is rewritten, which drops any
// non-string entries that readList skipped.
void KORUDeviceLoginMap::registerLoginModel(const KORULoginModel& model) {
  auto list = readList();
  if (hasUid(model) && std::find(list.begin(), list.end(), *model.uid) == list.end())
    list.push_back(*model.uid);
  writeList(list);
}

void KORUDeviceLoginMap::unregisterLoginModel(const KORULoginModel& model) {
  auto list = readList();
  if (hasUid(model)) list.erase(std::remove(list.begin(), list.end(), *model.uid), list.end());
  writeList(list);
}

}  // namespace koru
