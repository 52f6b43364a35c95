#pragma once
// The cloud platform's facade: the app hands it the API key at start-up and asks it for modules.
// The first statistics request of a launch starts the verification of the key, and the
// statistics engine starts only once the platform has accepted it.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/utilities/IModule.h"
#include "platform/utilities/OrbitraObject.h"

namespace orbitra {

class OrbitraStatistics;

class Orbitra {
 public:
  // Makes (or returns) a module's shared instance for the key.
  using ModuleFactory = std::function<std::shared_ptr<IModule>(const std::string& apiKey)>;

  // False for a missing key (nothing changes). Otherwise keeps it (an empty key is kept but the hub
  // ignores it), hands it to the hub and lets the next getStatistics verify again.
  static bool initWithApiKey(const std::optional<std::string>& key);
  static std::string getApiKey();
  static std::shared_ptr<OrbitraAccount> currentAccount();
  static void setCurrentAccount(std::shared_ptr<OrbitraAccount> account);

  // Modules are found by name; "OrbitraStatistics" is built in, the others register themselves.
  static void registerModule(const std::string& name, ModuleFactory factory);
  // The named module made with the kept key; none for a missing or unknown name.
  static std::shared_ptr<IModule> getModule(const std::optional<std::string>& name);
  // None (with a console line) while no key is kept, or while the module is not registered.
  static std::shared_ptr<IModule> getAuthorization();
  static std::shared_ptr<IModule> getPush();
  static std::shared_ptr<IModule> getShare();
  // The statistics module; the first call after initWithApiKey starts the key verification.
  static std::shared_ptr<OrbitraStatistics> getStatistics();

  // Forgets the key, the hub, the statistics objects and the registered modules (between tests).
  static void resetForTesting();
};

}  // namespace orbitra
