#pragma once
// The stores (a file and its lock) that another process was found holding, for the life of this
// process. A launch reads and writes each store many times on the main thread; if another process
// holds one and does not let go (a hung process), every call waiting its full limit would keep the
// app from showing a screen for minutes. So a store's calls wait for it as long as they may only
// until one wait runs out: from then on they try once, without waiting, and fail at once while it
// is held (callers work from what they have read). The first call that gets the store makes it
// free again. On the main thread no wait is longer than kMainThreadWait, whatever the caller asks,
// and while the app launches (a LaunchWaits lives) the main thread's waits for all stores together
// last no longer than that: the launch shows its first screen one bound late at most, however many
// stores are held.

#include <chrono>
#include <string>

namespace kit {

class BusyStores {
 public:
  static constexpr std::chrono::milliseconds kMainThreadWait{2000};

  // How long a call may wait now for `store` (any name that stands for one lock, e.g. its path):
  // zero while the store is marked busy, else `limit`, and on the main thread no more than the
  // main thread's wait.
  static std::chrono::milliseconds waitFor(const std::string& store, std::chrono::milliseconds limit);
  // A call waited `waited` (zero when it only tried) and did not get the store: it is busy.
  static void noteBusy(const std::string& store, std::chrono::milliseconds waited);
  // A call got the store, after waiting `waited` for it (zero when it got it at once, or cannot tell):
  // it is free.
  static void noteFree(const std::string& store, std::chrono::milliseconds waited = {});
  static bool isBusy(const std::string& store);
  // The longest the main thread waits for anything of a store now (kMainThreadWait unless a test set
  // another): also for another thread of this process that holds the store while it waits itself.
  static std::chrono::milliseconds mainThreadWait();

  // Made on the main thread while the app launches: the main thread's waits from then until it goes
  // share one bound, the main thread's wait. What a call waited (a wait that ran out, or one its store
  // ended) comes out of it; once it is spent the main thread only tries, whatever store it meets.
  class LaunchWaits {
   public:
    LaunchWaits();
    ~LaunchWaits();
    LaunchWaits(const LaunchWaits&) = delete;
    LaunchWaits& operator=(const LaunchWaits&) = delete;

   private:
    bool counted_;
  };

  // Waits that ran out (a call waited and did not get its store), since the start or the last reset.
  static int waitsRunOut();
  // Forgets every mark and count, and sets the main thread's wait (tests shorten it, so that a
  // launch against a held store is quick; the count shows the waits).
  static void resetForTesting(std::chrono::milliseconds mainThreadWait = kMainThreadWait);
};

}  // namespace kit
