// The take-out of what an upload sent, over stored logs and sent records as a careless or hostile
// store holds them. The input is a JSON list: the stored logs, the log sent, the logs spared. Nothing
// may crash or overflow, no take-out adds a record, and a log's own records taken out of it leave
// nothing.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "kit/foundation/Json.h"
#include "platform/modules/statistics/VarnoMobStatLogSending.h"

namespace {

using orbitra::statlog::Match;

std::size_t recordsIn(const kit::Value& logs) {
  std::size_t count = 0;
  for (const auto& log : logs) {
    if (!log.is_object()) continue;
    for (const char* list : orbitra::statlog::kLists) {
      if (log.contains(list) && log[list].is_array()) count += log[list].size();
    }
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = kit::parseJsonArray(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!input || input->empty() || !(*input)[0].is_array()) return 0;
  const kit::Value& logs = (*input)[0];
  const kit::Value sent = input->size() > 1 ? (*input)[1] : kit::Value();
  const kit::Value spared = input->size() > 2 ? (*input)[2] : kit::Value();
  for (const Match match : {Match::exact, Match::identity}) {
    kit::Value left = logs;
    std::vector<kit::Value*> stored;
    for (auto& log : left) stored.push_back(&log);
    orbitra::statlog::takeOutSent(stored, sent, match, spared);
    if (recordsIn(left) > recordsIn(logs)) __builtin_trap();
    for (const auto& log : logs) {
      kit::Value own = log;
      orbitra::statlog::takeOutSent({&own}, log, match);
      if (own.is_object() && !orbitra::statlog::isEmptyLog(own)) __builtin_trap();
    }
  }
  // Every record sent against every stored record of the same list.
  for (const auto& log : logs) {
    for (const char* list : orbitra::statlog::kLists) {
      if (!log.is_object() || !log.contains(list) || !log[list].is_array() || !sent.is_object() ||
          !sent.contains(list) || !sent[list].is_array())
        continue;
      for (const auto& now : log[list]) {
        for (const auto& record : sent[list]) orbitra::statlog::leftOf(list, now, record);
      }
    }
  }
  return 0;
}
