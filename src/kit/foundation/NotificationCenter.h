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

// One registration: it ends when the token is dropped (or removed), so keep the token as a member
// of whatever the callback works on. Move-only; a default token holds nothing.
class [[nodiscard]] ObserverToken {
 public:
  ObserverToken() = default;
  ObserverToken(ObserverToken&& other) noexcept;
  ObserverToken& operator=(ObserverToken&& other) noexcept;  // ends the registration it held
  ObserverToken(const ObserverToken&) = delete;
  ObserverToken& operator=(const ObserverToken&) = delete;
  ~ObserverToken() { remove(); }

  // Ends the registration now; harmless when already ended.
  void remove();
  bool active() const;

 private:
  friend class NotificationCenter;
  struct Entry;
  struct Registry;
  std::weak_ptr<Registry> registry_;
  std::shared_ptr<Entry> entry_;
};

class NotificationCenter {
 public:
  using Callback = std::function<void(const Notification&)>;

  static NotificationCenter& defaultCenter();

  NotificationCenter();
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // Observes `name` (every name when empty) from `sender` (from anyone when null) for as long as
  // the returned token lives.
  ObserverToken addObserver(const std::string& name, Callback callback, const void* sender = nullptr);
  // Ends the registration early (the same as token.remove()); once this returns, the callback is
  // not called again by posts that start afterwards, nor by the rest of a delivery in progress on
  // this thread.
  void removeObserver(ObserverToken& token) { token.remove(); }

  void post(const std::string& name, std::any object = {}, Value userInfo = {}, const void* sender = nullptr);
  void post(const Notification& notification);

  // Number of live registrations for `name` (all of them when empty).
  std::size_t observerCount(const std::string& name = {}) const;

 private:
  std::shared_ptr<ObserverToken::Registry> registry_;
};

}  // namespace kit
