#pragma once
// Scripted pages for the paged lists' state machines: the pages a holding answers, every ask the
// lists make, and pages held back until the test lets them go (a page "on the wire").
#include <any>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "api/KestrovaRequest.h"
#include "trading/TransactionListPage.h"

namespace tradingtest {

class ScriptedPages {
 public:
  // `total` rows over all pages, 10 a page; the rows are "item#index" texts.
  void serve(const std::string& item, int total) {
    std::lock_guard lock(mutex_);
    totals_[item] = total;
  }
  // The next ask of this page fails (once).
  void failOnce(const std::string& item, int page) {
    std::lock_guard lock(mutex_);
    failures_[{item, page}] += 1;
  }
  // Asks of this page wait until release().
  void hold(const std::string& item, int page) {
    std::lock_guard lock(mutex_);
    held_[{item, page}] = true;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      held_.clear();
    }
    changed_.notify_all();
  }
  kestrova::ListPage fetch(const std::string& item, int page) {
    std::unique_lock lock(mutex_);
    asks_.emplace_back(item, page);
    changed_.wait(lock, [&] { return !held_.count({item, page}); });
    if (auto f = failures_.find({item, page}); f != failures_.end() && f->second > 0) {
      --f->second;
      return kestrova::ListPage{kestrova::KTResultCodeNoNetwork, 0, {}};
    }
    const int total = totals_.count(item) ? totals_[item] : 0;
    kestrova::ListPage result{0, total, {}};
    for (int i = page * 10; i < total && i < page * 10 + 10; ++i) {
      result.rows.emplace_back(item + "#" + std::to_string(i));
    }
    return result;
  }
  std::vector<std::pair<std::string, int>> asks() const {
    std::lock_guard lock(mutex_);
    return asks_;
  }
  size_t askCount() const { return asks().size(); }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, int> totals_;
  std::map<std::pair<std::string, int>, int> failures_;
  std::map<std::pair<std::string, int>, bool> held_;
  std::vector<std::pair<std::string, int>> asks_;
};

inline std::string textOf(const std::any& record) {
  const auto* text = std::any_cast<std::string>(&record);
  return text ? *text : std::string();
}

}  // namespace tradingtest
