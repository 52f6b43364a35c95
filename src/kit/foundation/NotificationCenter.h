#pragma once
// Named notifications delivered to observers, synchronously on the posting thread and in the
// order the observers registered. An observer may remove itself or others, and may post again,
// while a notification is being delivered.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/foundation/Value.h"

namespace kit {

struct Notification {
  std::string name;
  std::any object;
  Value userInfo;
  const void* sender = nullptr;
};

// Identifies one registration; hand it back to removeObserver to end it.
class ObserverToken {
 public:
  ObserverToken(const ObserverToken&) = delete;
  ObserverToken& operator=(const ObserverToken&) = delete;

 private:
  friend class NotificationCenter;
  ObserverToken() = default;
  struct Entry;
  std::shared_ptr<Entry> entry_;
};

class NotificationCenter {
 public:
  using Callback = std::function<void(const Notification&)>;

  static NotificationCenter& defaultCenter();

  NotificationCenter() = default;
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // Observes `name` (every name when empty) from `sender` (from anyone when null). The
  // registration lasts until removeObserver, whether or not the token is kept.
  std::shared_ptr<ObserverToken> addObserver(const std::string& name, Callback callback,
                                             const void* sender = nullptr);
  // Ends the registration; once this returns, the callback is not called again by posts that start
  // afterwards, nor by the rest of a delivery in progress on this thread.
  void removeObserver(const std::shared_ptr<ObserverToken>& token);

  void post(const std::string& name, std::any object = {}, Value userInfo = {}, const void* sender = nullptr);
  void post(const Notification& notification);

  // Number of live registrations for `name` (all of them when empty).
  std::size_t observerCount(const std::string& name = {}) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<ObserverToken::Entry>> entries_;
};

}  // namespace kit
