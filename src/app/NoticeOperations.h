#pragma once
// The notice operations of the finance manager: the notice list for this app version, the newest
// notice the user has not seen, and remembering the newest seen one. They are kept apart so that the
// finance manager can take them over as its own; the notice centre reads the list through
// NoticeSource.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "api/ContentRecords.h"
#include "kit/foundation/Error.h"

namespace kestrova {

inline constexpr const char* kNoticeNewestIdKey = "notice_item_newest_id";

using NoticeList = std::optional<std::vector<std::shared_ptr<NoticeItem>>>;

// Where the notice centre gets its list: callback (error, list) on the main queue.
class NoticeSource {
 public:
  virtual ~NoticeSource() = default;
  using ListCompletion = std::function<void(const std::optional<kit::Error>& error, NoticeList list)>;
  virtual void getNoticeListAtPage(int page, int pageSize, ListCompletion completion) = 0;
};

class NoticeOperations : public NoticeSource, public std::enable_shared_from_this<NoticeOperations> {
 public:
  using NewestCompletion = std::function<void(const std::optional<kit::Error>& error, std::shared_ptr<NoticeItem>)>;

  static std::shared_ptr<NoticeOperations> shared();

  // The page and its size are not used: the notice file is one page.
  void getNoticeListAtPage(int page, int pageSize, ListCompletion completion) override;
  void getNewestNoticeWithBlock(NewestCompletion completion);
  // The first displayable notice whose id is above the stored newest id; none when none is.
  static std::shared_ptr<NoticeItem> newestNoticeInArray(const NoticeList& list);
  static void saveNewestNotice(const NoticeItem& item);
  // The integer value of an id: its leading decimal digits, 0 when there are none (32-bit).
  static int32_t integerValueOf(const std::string& text);
};

}  // namespace kestrova
