#include "kit/foundation/NotificationCenter.h"

#include <algorithm>
#include <atomic>

namespace kit {

struct ObserverToken::Entry {
  std::string name;
  const void* sender = nullptr;
  NotificationCenter::Callback callback;
  std::atomic<bool> active{true};
};

NotificationCenter& NotificationCenter::defaultCenter() {
  // Never destroyed, so that observers removing themselves during process exit find it.
  static auto* center = new NotificationCenter();
  return *center;
}

std::shared_ptr<ObserverToken> NotificationCenter::addObserver(const std::string& name, Callback callback,
                                                               const void* sender) {
  auto entry = std::make_shared<ObserverToken::Entry>();
  entry->name = name;
  entry->sender = sender;
  entry->callback = std::move(callback);
  std::shared_ptr<ObserverToken> token(new ObserverToken());
  token->entry_ = entry;
  std::lock_guard<std::mutex> guard(mutex_);
  entries_.push_back(std::move(entry));
  return token;
}

void NotificationCenter::removeObserver(const std::shared_ptr<ObserverToken>& token) {
  if (!token || !token->entry_) return;
  token->entry_->active = false;
  std::lock_guard<std::mutex> guard(mutex_);
  std::erase(entries_, token->entry_);
}

void NotificationCenter::post(const std::string& name, std::any object, Value userInfo, const void* sender) {
  post(Notification{name, std::move(object), std::move(userInfo), sender});
}

void NotificationCenter::post(const Notification& notification) {
  std::vector<std::shared_ptr<ObserverToken::Entry>> targets;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    for (const auto& entry : entries_) {
      if ((entry->name.empty() || entry->name == notification.name) &&
          (entry->sender == nullptr || entry->sender == notification.sender)) {
        targets.push_back(entry);
      }
    }
  }
  // Called without the lock held: observers may add, remove and post as they like.
  for (const auto& entry : targets) {
    if (entry->active && entry->callback) entry->callback(notification);
  }
}

std::size_t NotificationCenter::observerCount(const std::string& name) const {
  std::lock_guard<std::mutex> guard(mutex_);
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const auto& entry) {
    return name.empty() || entry->name == name;
  }));
}

}  // namespace kit
