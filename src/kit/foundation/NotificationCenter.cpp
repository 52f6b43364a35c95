/*
 * Keeps registrations as shared entries in a registry that the centre owns and each token
 * references only weakly, so a token can outlive its centre. addObserver appends an entry and
 * hands back a token holding it. post copies the matching entries under the mutex, then calls them
 * unlocked, checking each entry's active flag just before its call. remove clears that flag first,
 * which stops the rest of a delivery already in progress, then erases the entry if the registry
 * still exists.
 */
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

// Outlives its centre while tokens still point at it.
struct ObserverToken::Registry {
  std::mutex mutex;
  std::vector<std::shared_ptr<Entry>> entries;
};

ObserverToken::ObserverToken(ObserverToken&& other) noexcept
    : registry_(std::move(other.registry_)), entry_(std::move(other.entry_)) {}

// Ends this token's own registration before taking over the other's; the moved-from token is left
// holding nothing.
ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
  if (this != &other) {
    remove();
    registry_ = std::move(other.registry_);
    entry_ = std::move(other.entry_);
  }
  return *this;
}

void ObserverToken::remove() {
  if (!entry_) return;
  entry_->active = false;
  if (auto registry = registry_.lock()) {
    std::lock_guard<std::mutex> guard(registry->mutex);
    std::erase(registry->entries, entry_);
  }
  entry_.reset();
  registry_.reset();
}

// False once removed, and also once the centre and its registry are gone.
bool ObserverToken::active() const { return entry_ && entry_->active && !registry_.expired(); }

NotificationCenter& NotificationCenter::defaultCenter() {
  // Never destroyed, so that observers removing themselves during process exit find it.
  static auto* center = new NotificationCenter();
  return *center;
}

NotificationCenter::NotificationCenter() : registry_(std::make_shared<ObserverToken::Registry>()) {}

NotificationCenter::~NotificationCenter() = default;

ObserverToken NotificationCenter::addObserver(const std::string& name, Callback callback, const void* sender) {
  auto entry = std::make_shared<ObserverToken::Entry>();
  entry->name = name;
  entry->sender = sender;
  entry->callback = std::move(callback);
  ObserverToken token;
  token.entry_ = entry;
  token.registry_ = registry_;
  std::lock_guard<std::mutex> guard(registry_->mutex);
  registry_->entries.push_back(std::move(entry));
  return token;
}

void NotificationCenter::post(const std::string& name, std::any object, Value userInfo, const void* sender) {
  post(Notification{name, std::move(object), std::move(userInfo), sender});
}

void NotificationCenter::post(const Notification& notification) {
  std::vector<std::shared_ptr<ObserverToken::Entry>> targets;
  {
    std::lock_guard<std::mutex> guard(registry_->mutex);
    for (const auto& entry : registry_->entries) {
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
  std::lock_guard<std::mutex> guard(registry_->mutex);
  const auto& entries = registry_->entries;
  return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [&](const auto& entry) {
    // Compares names exactly, so an observer of every name is counted only when `name` is empty.
    return name.empty() || entry->name == name;
  }));
}

}  // namespace kit
