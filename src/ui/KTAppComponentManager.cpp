#include "ui/KTAppComponentManager.h"

namespace kestrova {

KTAppComponentManager& KTAppComponentManager::sharedManager() {
  static KTAppComponentManager* manager = new KTAppComponentManager();  // lives as long as the process
  return *manager;
}

}  // namespace kestrova
