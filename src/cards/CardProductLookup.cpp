/*
 * Holds one process-wide product lookup behind a mutex: setCardProductLookup replaces it,
 * cardProductFor calls it for non-empty ids, and a seam registration reports whether one has been
 * installed.
 */
#include "cards/CardProductLookup.h"

#include <mutex>

#include "base/Seams.h"

namespace kestrova {

namespace {

std::mutex& lookupMutex() {
  static std::mutex mutex;
  return mutex;
}

CardProductLookup& installedLookup() {
  static CardProductLookup lookup;
  return lookup;
}

const SeamRegistration kLookupSeam("card product lookup", [] {
  std::lock_guard<std::mutex> guard(lookupMutex());
  return static_cast<bool>(installedLookup());
});

}  // namespace

void setCardProductLookup(CardProductLookup lookup) {
  std::lock_guard<std::mutex> guard(lookupMutex());
  installedLookup() = std::move(lookup);
}

std::shared_ptr<const ProductItem> cardProductFor(const std::string& itemId) {
  CardProductLookup lookup;
  {
    std::lock_guard<std::mutex> guard(lookupMutex());
    // Copied under the lock and called after the lock is released, so a replacement made meanwhile
    // cannot destroy the function in the middle of a call.
    lookup = installedLookup();
  }
  if (!lookup || itemId.empty()) return nullptr;
  return lookup(itemId);
}

}  // namespace kestrova
