/*
 * Keeps the finance catalogue for the main thread. Each public read asserts it is on the main
 * thread and posts a blocking fetch through postTaskAndReply. The reply updates the manager's
 * state and then calls the completion, holding the manager only by a weak reference, and is
 * skipped if resetForTesting ran in between. The state kept is: the current page of products; a
 * dictionary of all products by id, with a mutex-guarded id-to-type copy for the installed type
 * lookup; the list total; per-item yield history caches; and, in user defaults, the first-page
 * size and the newest notice id the user has seen.
 */
#include "products/FinanceManager.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <utility>

#include "api/CardRequests.h"
#include "api/KestrovaRequest.h"
#include "api/ProductRequests.h"
#include "kit/dispatch/Dispatch.h"
#include "kit/dispatch/TaskAndReply.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/UserDefaults.h"

namespace kestrova {

namespace {

// The fresh yield table, else the last good one, else none.
struct RateFetch {
  int32_t code = 0;
  std::string message;
  // Filled even when code reports a failure, from the cache, so callers must check code to know
  // whether the table is fresh.
  std::optional<RateDictionary> table;
};

// Sends the rate request synchronously. The cached table is used both when the result code is not
// success and when a successful answer carries no table.
RateFetch fetchRates() {
  kit::requireOffMainThread("the yield table is fetched off the main thread");
  KestrovaRateRequest request;
  request.sendHttpRequest();
  RateFetch fetch;
  fetch.code = request.resultCode();
  fetch.message = request.retMsg();
  fetch.table = fetch.code == KTResultCodeSuccess ? request.rateDictionary() : std::nullopt;
  if (!fetch.table) fetch.table = KestrovaRateRequest::getRateDicFromCache();
  return fetch;
}

// The stored first-page size: absent, zero or unreadable counts as a page.
int32_t storedTotalCount() {
  // A stored value of 0 or less gives kPageSize; a stored 5000000000 is clamped to the int32
  // maximum.
  const int64_t stored = kit::UserDefaults::standard().integerForKey(kFinanceProductTotalCountKey);
  if (stored <= 0) return FinanceManager::kPageSize;
  return static_cast<int32_t>(std::min<int64_t>(stored, std::numeric_limits<int32_t>::max()));
}

struct ListPage {
  int32_t code = 0;
  std::string message;
  std::optional<ProductList> rows;
  std::optional<ProductDictionary> dic;
  int32_t total = 0;
};

// Every page fetch first makes its own blocking rate fetch to fill rateDic; when neither a fresh
// nor a cached table exists, the request gets an empty dictionary.
ListPage fetchListPage(int32_t page) {
  KestrovaProductListRequest request;
  request.rateDic = fetchRates().table.value_or(RateDictionary{});
  ListPage out;
  if (page == 0) {
    // The stored total makes one request enough for the whole catalogue; it grew when the answer's
    // total is larger, and then the same request goes again with that size.
    const int32_t asked = storedTotalCount();
    request.pageNum = 0;
    request.countPerPage = asked;
    request.sendHttpRequest();
    // Example: stored 20, answer total 35. The same request is sent again with 35 per page, so one
    // page 0 holds every product.
    if (asked < request.totalCount()) {
      request.countPerPage = request.totalCount();
      request.sendHttpRequest();
    }
    out.rows = request.productListArray();
    // Page 0 is cut to kPageSize rows, but the dictionary read next still holds every product from
    // the full-size request, and productOf and productTypeOf look items up there.
    if (out.rows && out.rows->size() > static_cast<size_t>(FinanceManager::kPageSize)) {
      out.rows->resize(FinanceManager::kPageSize);
    }
    out.dic = request.productListDic();
  } else {
    request.pageNum = page;
    request.sendHttpRequest();
    out.rows = request.productListArray();
  }
  // Code, message and total come from the last send, so when the request was sent twice, the
  // second answer decides.
  out.code = request.resultCode();
  out.message = request.retMsg();
  out.total = request.totalCount();
  return out;
}

// A detail answer: the filled copy of the record (none when the fetch failed) and the insurance
// introduction.
struct DetailFetch {
  std::shared_ptr<ProductItem> filled;
  std::shared_ptr<InsuranceIntroItem> intro;
};

// The request fills the copy it is given. The introduction is fetched only when asked for and the
// request still holds an item, so a null copy gives neither a filled record nor an intro.
DetailFetch fetchDetail(std::shared_ptr<ProductItem> copy, bool withIntro) {
  KestrovaProductDetailRequest request;
  request.item = std::move(copy);
  request.rateDic = fetchRates().table.value_or(RateDictionary{});
  request.sendHttpRequest();
  DetailFetch out;
  out.filled = request.productItem();
  if (withIntro && request.item) {
    KTInsuranceIntroRequest intro;
    intro.itemId = request.item->itemId;
    intro.sendHttpRequest();
    out.intro = intro.introItem();
  }
  return out;
}

struct HistoryFetch {
  int32_t code = 0;
  std::string message;
  std::optional<RateList> rows;
  int32_t total = 0;
};

}  // namespace

std::shared_ptr<FinanceManager> FinanceManager::shared() {
  static const std::shared_ptr<FinanceManager> instance = [] {
    // Built once, thread-safely, as a function-local static; the product-type lookup is installed
    // in the same step.
    auto manager = std::make_shared<FinanceManager>(Token{});
    installLookups();
    return manager;
  }();
  return instance;
}

FinanceManager& FinanceManager::sharedManager() { return *shared(); }

void FinanceManager::installLookups() {
  // The global lookup routes through productTypeOf, which reads only the mutex-guarded type map.
  setProductTypeLookup([](const std::string& itemId) { return FinanceManager::sharedManager().productTypeOf(itemId); });
}

void FinanceManager::resetForTesting() {
  // Bumping the generation makes replies to work posted before this call be skipped, completions
  // included. The stored first-page size and notice id in user defaults are kept.
  ++generation_;
  financeArray_.reset();
  setFinanceDic(std::nullopt);
  financeTotalCount_ = 0;
  historyRateArrayDic_.reset();
  historyRateTotalCountDic_.reset();
}

template <class Work, class Reply>
void FinanceManager::postTaskAndReply(Work work, Reply reply) {
  // Example: work posted at generation 3, then resetForTesting makes it 4. The reply compares 4
  // with 3 and does nothing, so that completion is never called.
  const uint64_t generation = generation_;
  kit::postTaskAndReply(weak_from_this(), std::move(work),
                        [generation, reply = std::move(reply)](FinanceManager& self, auto result) mutable {
                          if (self.generation_ == generation) reply(self, std::move(result));
                        });
}

kit::Error FinanceManager::errorOf(int32_t code, const std::string& message) {
  // The message fills both text fields of the error, and the result code is kept as its code.
  return kit::Error{message, code, message};
}

void FinanceManager::setFinanceDic(std::optional<ProductDictionary> dic) {
  financeDic_ = std::move(dic);
  // The id-to-type map is built outside the lock and swapped in under it, so productTypeOf never
  // sees a half-built map. Null products are skipped, and a missing dictionary clears every type.
  std::map<std::string, uint32_t> types;
  if (financeDic_) {
    for (const auto& [id, product] : *financeDic_) {
      if (product) types[id] = product->productType;
    }
  }
  std::lock_guard<std::mutex> guard(typesMutex_);
  productTypes_ = std::move(types);
}

std::optional<uint32_t> FinanceManager::productTypeOf(const std::string& itemId) const {
  std::lock_guard<std::mutex> guard(typesMutex_);
  auto found = productTypes_.find(itemId);
  if (found == productTypes_.end()) return std::nullopt;
  return found->second;
}

std::optional<RateDictionary> FinanceManager::getCacheRateDic() { return KestrovaRateRequest::getRateDicFromCache(); }
// Reads financeDic_ without a lock, so it belongs on the main thread like the other catalogue
// state.
std::shared_ptr<const ProductItem> FinanceManager::productOf(const std::string& itemId) const {
  if (!financeDic_) return nullptr;
  auto found = financeDic_->find(itemId);
  return found == financeDic_->end() ? nullptr : found->second;
}


void FinanceManager::getRateDicWithBlock(KTCompletionBlock<std::optional<RateDictionary>> completion) {
  kit::requireMainThread("the catalogue is used from the main thread");
  postTaskAndReply(fetchRates, [completion = std::move(completion)](FinanceManager&, RateFetch fetch) {
    if (!completion) return;
    if (fetch.code == KTResultCodeSuccess) {
      completion(std::nullopt, std::move(fetch.table));
    } else {
      // A failed fetch still hands over the cached table, if any, together with the error.
      completion(errorOf(fetch.code, fetch.message), std::move(fetch.table));
    }
  });
}

void FinanceManager::getFinanceArrayWithPage(int32_t page, KTCompletionBlock<std::optional<ProductList>> completion) {
  kit::requireMainThread("the catalogue is used from the main thread");
  postTaskAndReply([page] { return fetchListPage(page); },
                   [page, completion = std::move(completion)](FinanceManager& self, ListPage result) {
                     // A failed fetch replaces the state too.
                     self.financeArray_ = std::move(result.rows);
                     // Only page 0 replaces the dictionary and stores the size for the next page
                     // 0. A failed page 0 whose answer gives total 0 stores 0, so the next page 0
                     // asks for kPageSize again.
                     if (page == 0) {
                       self.setFinanceDic(std::move(result.dic));
                       kit::UserDefaults::standard().setInteger(kFinanceProductTotalCountKey, result.total);
                     }
                     self.financeTotalCount_ = result.total;
                     if (!completion) return;
                     if (result.code != KTResultCodeSuccess) {
                       completion(errorOf(result.code, result.message), std::nullopt);
                     } else {
                       // The completion gets a copy of the stored page, which may itself be empty.
                       completion(std::nullopt, self.financeArray_);
                     }
                   });
}

void FinanceManager::getFinanceDetailWithItem(std::shared_ptr<ProductItem> item,
                                              KTCompletionBlock<std::shared_ptr<ProductItem>> completion) {
  kit::requireMainThread("the catalogue is used from the main thread");
  // The exchange fills a copy; the shared record changes on the main thread only.
  auto copy = item ? std::make_shared<ProductItem>(*item) : nullptr;
  postTaskAndReply([copy] { return fetchDetail(copy, true); },
                   [item, completion = std::move(completion)](FinanceManager&, DetailFetch fetch) {
                     std::shared_ptr<ProductItem> record;
                     if (fetch.filled && item) {
                       *item = *fetch.filled;
                       item->introItem = fetch.intro;
                       record = item;
                     }
                     if (completion) completion(std::nullopt, record);
                   });
}

void FinanceManager::updateFinacneDetailWithItemId(const std::string& itemId,
                                                   KTCompletionBlock<std::shared_ptr<ProductItem>> completion) {
  kit::requireMainThread("the catalogue is used from the main thread");
  std::shared_ptr<ProductItem> item;
  if (financeDic_) {
    // An id that is not in the dictionary still posts a fetch, with a null copy, and the
    // completion gets a null record.
    if (auto found = financeDic_->find(itemId); found != financeDic_->end()) item = found->second;
  }
  auto copy = item ? std::make_shared<ProductItem>(*item) : nullptr;
  postTaskAndReply([copy] { return fetchDetail(copy, false); },
                   [item, completion = std::move(completion)](FinanceManager&, DetailFetch fetch) {
                     std::shared_ptr<ProductItem> record;
                     if (fetch.filled && item) {
                       // This refresh fetches no introduction, so the record's current one is
                       // saved and put back after the overwrite.
                       const auto intro = item->introItem;
                       *item = *fetch.filled;
                       item->introItem = intro;
                       record = item;
                     }
                     if (completion) completion(std::nullopt, record);
                   });
}

void FinanceManager::getHistoryRateArrayWithItemId(const std::string& itemId, int32_t countPerPage, int32_t page,
                                                   KTCompletionBlock<std::optional<RateList>> completion) {
  kit::requireMainThread("the catalogue is used from the main thread");
  postTaskAndReply(
      [itemId, countPerPage, page] {
        KestrovaHistoryYieldRequest request;
        request.itemID = itemId;
        request.countPerPage = countPerPage;
        request.pageNum = page;
        request.sendHttpRequest();
        HistoryFetch fetch;
        fetch.code = request.resultCode();
        fetch.message = request.retMsg();
        // Rows are read only on success; the total is read either way.
        if (fetch.code == KTResultCodeSuccess) fetch.rows = request.resultArray();
        fetch.total = request.totalCount();
        return fetch;
      },
      [itemId, completion = std::move(completion)](FinanceManager& self, HistoryFetch fetch) {
        // A failed page leaves both caches as they were.
        if (fetch.code != KTResultCodeSuccess) {
          if (completion) completion(errorOf(fetch.code, fetch.message), std::nullopt);
          return;
        }
        // Each page replaces the item's cached rows rather than adding to them. The completion
        // runs before RateHistoryDidUpdate_Notification is posted, with the item id as its object.
        RateList rows = fetch.rows.value_or(RateList{});
        if (!self.historyRateArrayDic_) self.historyRateArrayDic_.emplace();
        if (!self.historyRateTotalCountDic_) self.historyRateTotalCountDic_.emplace();
        (*self.historyRateArrayDic_)[itemId] = rows;
        (*self.historyRateTotalCountDic_)[itemId] = fetch.total;
        if (completion) completion(std::nullopt, rows);
        kit::NotificationCenter::defaultCenter().post(RateHistoryDidUpdate_Notification, itemId);
      });
}

RateList FinanceManager::historyRatesOf(const std::string& itemId) const {
  // No cache, or no entry for the id, gives an empty list; historyTotalOf likewise gives 0.
  if (!historyRateArrayDic_) return {};
  auto found = historyRateArrayDic_->find(itemId);
  return found == historyRateArrayDic_->end() ? RateList{} : found->second;
}

int32_t FinanceManager::historyTotalOf(const std::string& itemId) const {
  if (!historyRateTotalCountDic_) return 0;
  auto found = historyRateTotalCountDic_->find(itemId);
  return found == historyRateTotalCountDic_->end() ? 0 : found->second;
}

// --- Notices ---------------------------------------------------------------------------------------

void FinanceManager::getNoticeListWithBlock(KTCompletionBlock<NoticeList> completion) {
  kit::requireMainThread("the notices are asked for from the main thread");
  // The request is sent off the main thread and handed back whole; on success the completion gets
  // its notice list, otherwise an error and no list.
  postTaskAndReply(
      [] {
        auto request = std::make_shared<KestrovaNoticeCenterRequest>();
        request->sendHttpRequest();
        return request;
      },
      [completion = std::move(completion)](FinanceManager&, std::shared_ptr<KestrovaNoticeCenterRequest> request) {
        if (!completion) return;
        if (request->resultCode() != KTResultCodeSuccess) {
          completion(errorOf(request->resultCode(), request->retMsg()), std::nullopt);
        } else {
          completion(std::nullopt, request->noticeArray());
        }
      });
}

void FinanceManager::getNewestNoticeWithBlock(KTCompletionBlock<std::shared_ptr<NoticeItem>> completion) {
  getNoticeListWithBlock([completion = std::move(completion)](const std::optional<kit::Error>& error, NoticeList list) {
    if (!completion) return;
    // An error is passed on with a null notice; otherwise the newest unseen notice is chosen from
    // the list.
    if (error) return completion(error, nullptr);
    completion(std::nullopt, newestNoticeInArray(list));
  });
}

// Parses like atoi: leading spaces, an optional sign, then digits up to the first non-digit. "
// -42abc" gives -42, "" gives 0, "99999999999" gives the int32 maximum and "-3000000000" the
// minimum.
int32_t FinanceManager::integerValueOf(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > std::numeric_limits<int32_t>::max()) {
      return negative ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    }
  }
  return static_cast<int32_t>(negative ? -value : value);
}

// Returns the first item, in list order, that is to be displayed and whose numeric id exceeds the
// stored one; it does not search for the largest id. With stored 17 and ids "20" then "18", the
// "20" item is returned.
std::shared_ptr<NoticeItem> FinanceManager::newestNoticeInArray(const NoticeList& list) {
  if (!list) return nullptr;
  const int64_t stored = kit::UserDefaults::standard().integerForKey(kNoticeNewestIdKey);
  for (const auto& item : *list) {
    if (item && item->isNeedDisplay() && integerValueOf(item->noticeId) > stored) return item;
  }
  return nullptr;
}

void FinanceManager::saveNewestNotice(const NoticeItem& item) {
  auto& defaults = kit::UserDefaults::standard();
  // An id with no leading digits is stored as 0, after which every notice with a positive id
  // counts as unseen again.
  defaults.setInteger(kNoticeNewestIdKey, integerValueOf(item.noticeId));
  defaults.synchronize();
}

}  // namespace kestrova
