#pragma once
// The keeper of the product catalogue: the yield table of all products, the product list page by
// page, one product's detail and a product's yield history. It keeps the last results for the
// screens that read them synchronously and answers every caller on the main queue. It also answers
// for the notices: the list for this app version and the newest one the user has not seen.
//
// All its state belongs to the main thread: the exchanges run on the global queue and hand their
// results back to the main queue, where the state is written and the completion runs.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "api/ContentRecords.h"
#include "api/ProductRecords.h"
#include "session/AccountManager.h"

namespace kestrova {

// Posted on the main thread after every successful yield-history fetch; the object is the product
// id (std::string).
inline constexpr const char* RateHistoryDidUpdate_Notification = "RateHistoryDidUpdate_Notification";
// The product total of the last first-page fetch (user defaults).
inline constexpr const char* kFinanceProductTotalCountKey = "FinanceProductTotalCount";
// The id of the newest notice the user has opened the notices after (user defaults, an integer).
inline constexpr const char* kNoticeNewestIdKey = "notice_item_newest_id";

using ProductList = std::vector<std::shared_ptr<ProductItem>>;
using ProductDictionary = std::map<std::string, std::shared_ptr<ProductItem>>;
using RateList = std::vector<std::shared_ptr<RateItem>>;
using NoticeList = std::optional<std::vector<std::shared_ptr<NoticeItem>>>;

class FinanceManager : public std::enable_shared_from_this<FinanceManager> {
 public:
  // Rows a first page keeps, and rows asked per later page.
  static constexpr int32_t kPageSize = 10;

  static FinanceManager& sharedManager();
  static std::shared_ptr<FinanceManager> shared();

  // The yield table; on failure the error comes with the last good table (or none).
  void getRateDicWithBlock(KTCompletionBlock<std::optional<RateDictionary>> completion);
  // The yield table last received without error, from the answer cache.
  static std::optional<RateDictionary> getCacheRateDic();
  // Page 0: the first ten of the whole catalogue, sold-out products last; later pages: the
  // service's page of ten. The result is the new financeArray.
  void getFinanceArrayWithPage(int32_t page, KTCompletionBlock<std::optional<ProductList>> completion);
  // Completes `item` in place from the detail answer and gives it its insurance introduction.
  // Never an error: a failed fetch answers (none, null) and leaves the record as it was.
  void getFinanceDetailWithItem(std::shared_ptr<ProductItem> item,
                                KTCompletionBlock<std::shared_ptr<ProductItem>> completion);
  // Completes the financeDic record of `itemId` in place; (none, null) when it failed.
  void updateFinacneDetailWithItemId(const std::string& itemId,
                                     KTCompletionBlock<std::shared_ptr<ProductItem>> completion);
  // One page of a product's yield history; the completion may be empty. Stores the page and its
  // total and posts RateHistoryDidUpdate_Notification on success.
  void getHistoryRateArrayWithItemId(const std::string& itemId, int32_t countPerPage, int32_t page,
                                     KTCompletionBlock<std::optional<RateList>> completion);

  // --- Notices.
  // The notice list for this app version (one file, one page).
  void getNoticeListWithBlock(KTCompletionBlock<NoticeList> completion);
  // The first displayable notice whose id is above the stored newest id; null when there is none.
  // A failed fetch answers its error (the server's message as the domain) and null.
  void getNewestNoticeWithBlock(KTCompletionBlock<std::shared_ptr<NoticeItem>> completion);
  // Remembers `item` as the newest notice seen, so it and every older one stop counting as new.
  void saveNewestNotice(const NoticeItem& item);
  static std::shared_ptr<NoticeItem> newestNoticeInArray(const NoticeList& list);
  // The integer value of an id: its leading decimal digits after blanks and a sign, 0 when there
  // are none, held to the 32-bit range.
  static int32_t integerValueOf(const std::string& text);

  // --- State (main thread).
  const std::optional<ProductList>& financeArray() const { return financeArray_; }
  void setFinanceArray(std::optional<ProductList> rows) { financeArray_ = std::move(rows); }
  const std::optional<ProductDictionary>& financeDic() const { return financeDic_; }
  void setFinanceDic(std::optional<ProductDictionary> dic);
  int32_t financeTotalCount() const { return financeTotalCount_; }
  void setFinanceTotalCount(int32_t count) { financeTotalCount_ = count; }
  // None until the first history request has been answered.
  const std::optional<std::map<std::string, RateList>>& historyRateArrayDic() const { return historyRateArrayDic_; }
  const std::optional<std::map<std::string, int32_t>>& historyRateTotalCountDic() const {
    return historyRateTotalCountDic_;
  }
  // The stored history rows of a product (empty when none) and their total (0 when none).
  RateList historyRatesOf(const std::string& itemId) const;
  int32_t historyTotalOf(const std::string& itemId) const;

  // The type of a product of financeDic; safe on any thread (the card records ask from workers).
  std::optional<uint32_t> productTypeOf(const std::string& itemId) const;
  // The loaded catalogue record of a product, or none (main thread: records are completed in place).
  std::shared_ptr<const ProductItem> productOf(const std::string& itemId) const;
  // Hands the card records the product-type lookup (done when the manager is made).
  static void installLookups();

  // Forgets everything held; answers of work started before are dropped (tests share the one
  // manager).
  void resetForTesting();

  struct Token {
    explicit Token() = default;
  };
  explicit FinanceManager(Token) {}

 private:
  template <class Work, class Reply>
  void postTaskAndReply(Work work, Reply reply);
  static kit::Error errorOf(int32_t code, const std::string& message);

  std::optional<ProductList> financeArray_;
  std::optional<ProductDictionary> financeDic_;
  int32_t financeTotalCount_ = 0;
  std::optional<std::map<std::string, RateList>> historyRateArrayDic_;
  std::optional<std::map<std::string, int32_t>> historyRateTotalCountDic_;
  uint64_t generation_ = 0;

  mutable std::mutex typesMutex_;
  std::map<std::string, uint32_t> productTypes_;  // of financeDic, for other threads
};

}  // namespace kestrova
