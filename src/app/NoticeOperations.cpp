/*
 * Fetches the notice list, picks the newest unseen notice, and stores the id of the last one seen.
 * The list request runs as a task whose reply turns its result code into either an error or the
 * list. The newest-notice lookup reuses that path and compares each id, parsed as a 32-bit number,
 * with the id kept in user defaults under kNoticeNewestIdKey.
 */
#include "app/NoticeOperations.h"

#include <cctype>
#include <limits>

#include "api/ProductRequests.h"
#include "kit/dispatch/TaskAndReply.h"
#include "kit/foundation/UserDefaults.h"

namespace kestrova {

std::shared_ptr<NoticeOperations> NoticeOperations::shared() {
  // Made on the first call and shared after; C++ makes that first construction thread-safe.
  static auto operations = std::make_shared<NoticeOperations>();
  return operations;
}

void NoticeOperations::getNoticeListAtPage(int, int, ListCompletion completion) {
  kit::postTaskAndReply(
      weak_from_this(),
      [] {
        auto request = std::make_shared<KestrovaNoticeCenterRequest>();
        request->sendHttpRequest();
        return request;
      },
      [completion = std::move(completion)](std::shared_ptr<KestrovaNoticeCenterRequest> request) {
        if (!completion) return;
        // Any code but success gives an error built from the request's message, and no list.
        if (request->resultCode() != KTResultCodeSuccess) {
          const std::string message = request->retMsg();
          completion(kit::Error{message, request->resultCode(), message}, std::nullopt);
          return;
        }
        completion(std::nullopt, request->noticeArray());
      });
}

void NoticeOperations::getNewestNoticeWithBlock(NewestCompletion completion) {
  getNoticeListAtPage(1, 100, [completion = std::move(completion)](const std::optional<kit::Error>& error, NoticeList list) {
    if (!completion) return;
    if (error) return completion(error, nullptr);
    completion(std::nullopt, newestNoticeInArray(list));
  });
}

int32_t NoticeOperations::integerValueOf(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    // Checked after each digit, so the 64-bit value never exceeds max × 10 + 9.
    if (value > std::numeric_limits<int32_t>::max()) {
      return negative ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    }
  }
  return static_cast<int32_t>(negative ? -value : value);
}

std::shared_ptr<NoticeItem> NoticeOperations::newestNoticeInArray(const NoticeList& list) {
  if (!list) return nullptr;
  const int64_t stored = kit::UserDefaults::standard().integerForKey(kNoticeNewestIdKey);
  for (const auto& item : *list) {
    // The first match in list order, not the highest id; null items are skipped.
    if (item && item->isNeedDisplay() && integerValueOf(item->noticeId) > stored) return item;
  }
  return nullptr;
}

void NoticeOperations::saveNewestNotice(const NoticeItem& item) {
  auto& defaults = kit::UserDefaults::standard();
  defaults.setInteger(kNoticeNewestIdKey, integerValueOf(item.noticeId));
  defaults.synchronize();
}

}  // namespace kestrova
