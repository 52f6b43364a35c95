/*
 * Builds askers and decides whether their question serves the account: an explicit flag wins,
 * otherwise the live screen decides, and a screen already gone counts as the account's.
 */
#include "kit/ui/Asker.h"

namespace kit {

Asker::Asker(ViewController& screen) : screen_(screen.weak_from_this()) {}

Asker Asker::aboutAccount(ViewController& screen) {
  Asker asker(screen);
  asker.servesAccount_ = true;
  return asker;
}

Asker Asker::app(bool servesAccount) {
  Asker asker;
  asker.servesAccount_ = servesAccount;
  return asker;
}

bool Asker::servesAccount() const {
  if (servesAccount_) return *servesAccount_;
  auto asking = screen();
  return !asking || asking->servesAccount();
}

}  // namespace kit
