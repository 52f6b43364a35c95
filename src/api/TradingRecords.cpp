/*
 * Answers the status tests of one transaction row and builds the gap-free day series of an income
 * history from its dictionary of daily amounts.
 */
#include "api/TradingRecords.h"

#include "kit/foundation/Dates.h"

namespace kestrova {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// A missing status says nothing: it is neither a success nor a failure.
bool contains(const std::optional<std::string>& text, const std::string& part) {
  // An empty status is treated like a missing one, so every status test answers false for it.
  return text && !text->empty() && text->find(part) != std::string::npos;
}

}  // namespace

// Only an exact match counts here, while isSuccess accepts any status that contains the same word.
bool BuyDetailItem::isBuySuccess() const { return status && *status == "成功"; }

bool BuyDetailItem::isSuccess() const { return contains(status, "成功"); }

bool BuyDetailItem::isFailed() const {
  for (const char* word : {"失败", "无效", "关闭"}) {
    if (contains(status, word)) return true;
  }
  return false;
}

void HistoryIncome::fillDaySeries(int32_t dayCount) {
  std::vector<double> values;
  std::vector<std::string> dates;
  if (dayCount > 0) {
    kit::DateFormatter label;
    label.setDateFormat("MM.dd");
    kit::DateFormatter key;
    key.setDateFormat("yyyy-MM-dd");
    const kit::Date first =
        kit::Date::now().addingTimeInterval(static_cast<double>(kSecondsPerDay * (1 - int64_t{dayCount})));
    double carried = 0;
    for (int32_t k = 0; k < dayCount; ++k) {
      const kit::Date day = first.addingTimeInterval(static_cast<double>(kSecondsPerDay * k));
      dates.push_back(label.stringFromDate(day));
      // Without a dictionary every value stays 0, but the date labels are still filled.
      if (historyIncomeDictionary) {
        if (auto found = historyIncomeDictionary->find(key.stringFromDate(day));
            found != historyIncomeDictionary->end()) {
          // A found amount is carried on to every later day that has no row of its own.
          carried = found->second;
        }
      }
      values.push_back(carried);
    }
  }
  valuesArray = std::move(values);
  datesArray = std::move(dates);
}

}  // namespace kestrova
