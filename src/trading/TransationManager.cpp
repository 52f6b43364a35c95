#include "trading/TransationManager.h"

namespace kestrova {

TransationManager& TransationManager::sharedManager() {
  // Lives for the whole process: polls in flight at exit may still reach it.
  static auto* manager = new TransationManager();
  return *manager;
}

}  // namespace kestrova
