#pragma once
// The device keychain: generic-password items addressed by (service, account), shared by every app
// on the simulated device and kept across launches.
//
// Items live in "keychain.db" (SQLite, mode 0600) in the device folder. Their data is sealed with
// AES-256-GCM under a per-install random key kept beside it in "keychain.key" (mode 0600, made at first
// use); the item's service and account are bound into the seal, so a changed or moved item reads as
// damaged, never as someone else's data. Every call opens the file afresh, so several Keychain objects,
// in one process or several, always see each other's latest writes; while another holds the file
// locked, a call waits for it (SQLite's waits of up to the busy time-out, tried again until the file
// is free), up to the wait limit: brief contention, even from several writing processes, fails no
// call, and a file held locked for longer gives `busy` (nothing written, nothing read), never an
// endless wait. Once a wait for the file has run out, later calls try once without waiting until one
// gets the file, and on the main thread no wait is longer than BusyStores allows (see
// kit/foundation/BusyStores.h). Both files must be ours and owner-only: a file
// of ours that others may read is narrowed to 0600 on use, and one that belongs to someone else is
// refused (failure).

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "kit/foundation/Bytes.h"

namespace kit {

enum class KeychainStatus {
  ok,
  notFound,   // no item for this service and account
  duplicate,  // add: an item for this service and account exists already
  damaged,    // the stored item fails its integrity check (changed on disk, or the key file was replaced)
  failure,    // the keychain file or its key cannot be read or written
  busy,       // another connection or process held the file locked past the wait limit; try later
};

const char* keychainStatusName(KeychainStatus status);

class Keychain {
 public:
  static constexpr const char* kFileName = "keychain.db";
  static constexpr const char* kKeyFileName = "keychain.key";
  // How long a call waits for a file that another connection or process holds locked.
  static constexpr std::chrono::milliseconds kDefaultBusyTimeout{5000};
  // How long a call waits in all, over its tries, before it gives up with `busy`.
  static constexpr std::chrono::milliseconds kDefaultWaitLimit{10000};

  struct FindResult {
    KeychainStatus status = KeychainStatus::notFound;
    Bytes data;  // the item's data when status is ok

    bool found() const { return status == KeychainStatus::ok; }
  };

  // The device's keychain, in the device folder of the current data folder (AppFolders::deviceDir(),
  // looked up at every call).
  Keychain() = default;
  // A keychain kept in `folder` (created when missing).
  explicit Keychain(std::filesystem::path folder) : folder_(std::move(folder)) {}

  static Keychain& shared();

  std::filesystem::path folder() const;

  std::chrono::milliseconds busyTimeout() const { return busyTimeout_; }
  void setBusyTimeout(std::chrono::milliseconds timeout) { busyTimeout_ = timeout; }
  std::chrono::milliseconds waitLimit() const { return waitLimit_; }
  void setWaitLimit(std::chrono::milliseconds limit) { waitLimit_ = limit; }

  // A new item; duplicate when one exists.
  KeychainStatus add(std::string_view service, std::string_view account, const Bytes& data) const;
  // Replaces the data of an existing item; notFound when there is none.
  KeychainStatus update(std::string_view service, std::string_view account, const Bytes& data) const;
  // Adds the item, or replaces the data of the existing one.
  KeychainStatus save(std::string_view service, std::string_view account, const Bytes& data) const;
  FindResult find(std::string_view service, std::string_view account) const;
  // notFound when there is nothing to remove.
  KeychainStatus remove(std::string_view service, std::string_view account) const;

  // Called (on the calling thread) each time a call found the file busy and is about to try again.
  static void setBusyRetryObserverForTesting(std::function<void()> observer);

 private:
  std::optional<std::filesystem::path> folder_;
  std::chrono::milliseconds busyTimeout_ = kDefaultBusyTimeout;
  std::chrono::milliseconds waitLimit_ = kDefaultWaitLimit;
};

}  // namespace kit
