/*
 * Keeps the platform facade's process-wide state in one mutex-guarded FacadeState: the key, the
 * registered module factories, and the hub observer for key verification. It builds modules on
 * demand by name. initWithApiKey stores the key, hands it to the hub and drops any observer. The
 * next getStatistics then registers a new observer and starts verification once for that key, and
 * the observer forwards the result to the statistics module. The key and factories are read under
 * the lock, but modules are made after it is released, so a factory may call back into the facade.
 */
#include "platform/Orbitra.h"

#include <map>
#include <mutex>

#include "platform/behavior/VPushStatisticsManager.h"
#include "platform/modules/push/OrbitraPush.h"
#include "platform/modules/statistics/OrbitraStatistics.h"
#include "platform/modules/statistics/VarnoMobStat.h"
#include "platform/modules/statistics/VarnoMobStatExceptionHandler.h"
#include "platform/utilities/CommonUtilitits.h"
#include "platform/utilities/OrbitraImpl.h"

namespace orbitra {

namespace {

// observerId is meaningful only while observedHub is set; verificationStarted records that
// verification has begun for the current key.
struct FacadeState {
  std::mutex mutex;
  std::optional<std::string> apiKey;
  bool verificationStarted = false;
  std::shared_ptr<OrbitraImpl> observedHub;
  int observerId = 0;
  std::map<std::string, Orbitra::ModuleFactory> factories;
};

FacadeState& facade() {
  static FacadeState state;
  return state;
}

// "OrbitraStatistics" is always built by its own class, and any registered factory for it is
// ignored. "OrbitraPush" falls back to its class only when nothing is registered. Every other name
// needs a factory. With needsKey, a missing or empty key yields nothing.
std::shared_ptr<IModule> moduleNamed(const std::string& name, bool needsKey) {
  Orbitra::ModuleFactory factory;
  std::string key;
  {
    auto& state = facade();
    std::lock_guard<std::mutex> guard(state.mutex);
    key = state.apiKey.value_or("");
    if (needsKey && key.empty()) {
      key.clear();
    } else if (auto it = state.factories.find(name); it != state.factories.end()) {
      factory = it->second;
    }
  }
  if (needsKey && key.empty()) {
    ORBITRA_DEBUG("Orbitra is not initialized, need to call Orbitra.init to initialize Orbitra first");
    return nullptr;
  }
  // Through getModule (needsKey false) this can build statistics with an empty key.
  if (name == "OrbitraStatistics") return OrbitraStatistics::newInstanceWithApiKey(key);
  if (name == "OrbitraPush" && !factory) return OrbitraPush::newInstanceWithApiKey(key);
  return factory ? factory(key) : nullptr;
}

}  // namespace

bool Orbitra::initWithApiKey(const std::optional<std::string>& key) {
  if (!key) return false;
  {
    auto& state = facade();
    std::lock_guard<std::mutex> guard(state.mutex);
    state.verificationStarted = false;
    state.apiKey = key;
    // Handing the key over changes the hub's value too; only a verification may start statistics,
    // so the observation ends here and the next getStatistics starts a new one.
    if (state.observedHub) state.observedHub->removeVerifyApiKeyObserver(state.observerId);
    // Once reset, getStatistics treats the next call as the first for this key.
    state.observedHub.reset();
  }
  // The hub is updated after the facade's lock is released, so it runs without that mutex held.
  OrbitraImpl::setApiKey(*key);
  return true;
}

std::string Orbitra::getApiKey() {
  auto& state = facade();
  std::lock_guard<std::mutex> guard(state.mutex);
  return state.apiKey.value_or("");
}

std::shared_ptr<OrbitraAccount> Orbitra::currentAccount() { return OrbitraImpl::currentUser(); }

void Orbitra::setCurrentAccount(std::shared_ptr<OrbitraAccount> account) {
  OrbitraImpl::setCurrentUser(std::move(account));
}

void Orbitra::registerModule(const std::string& name, ModuleFactory factory) {
  auto& state = facade();
  std::lock_guard<std::mutex> guard(state.mutex);
  state.factories[name] = std::move(factory);
}

std::shared_ptr<IModule> Orbitra::getModule(const std::optional<std::string>& name) {
  if (!name) return nullptr;
  return moduleNamed(*name, false);
}

std::shared_ptr<IModule> Orbitra::getAuthorization() { return moduleNamed("OrbitraAuthorization", true); }
std::shared_ptr<IModule> Orbitra::getPush() { return moduleNamed("OrbitraPush", true); }
std::shared_ptr<IModule> Orbitra::getShare() { return moduleNamed("OrbitraShare", true); }

std::shared_ptr<OrbitraStatistics> Orbitra::getStatistics() {
  auto module = std::static_pointer_cast<OrbitraStatistics>(moduleNamed("OrbitraStatistics", true));
  if (!module) return nullptr;
  auto& state = facade();
  std::unique_lock<std::mutex> lock(state.mutex);
  // Repeated calls for the same key return the module without verifying again.
  if (state.verificationStarted) return module;
  state.verificationStarted = true;
  auto hub = OrbitraImpl::defaultOrbitraImpl();
  // Removes the observer left on an earlier hub before adding one, so at most one is registered by
  // the facade.
  if (state.observedHub) state.observedHub->removeVerifyApiKeyObserver(state.observerId);
  // A weak pointer keeps the observer from holding the module alive; once the module is gone, the
  // callback does nothing.
  std::weak_ptr<OrbitraStatistics> weak = module;
  state.observerId =
      hub->addVerifyApiKeyObserver([weak](const std::string&, const std::optional<std::string>&) {
        if (auto statistics = weak.lock())
          statistics->observeValueForKeyPath(OrbitraStatistics::kVerifyKeyPath);
      });
  state.observedHub = hub;
  // The observer is registered before verifyAK runs, so a result reported during that call reaches
  // statistics; verifyAK itself runs without the facade's lock.
  lock.unlock();
  OrbitraImpl::verifyAK();
  return module;
}

void Orbitra::resetForTesting() {
  {
    auto& state = facade();
    std::lock_guard<std::mutex> guard(state.mutex);
    // The facade's own state is cleared under its lock first, and each singleton is then reset
    // after the lock is released.
    if (state.observedHub) state.observedHub->removeVerifyApiKeyObserver(state.observerId);
    state.observedHub.reset();
    state.apiKey.reset();
    state.verificationStarted = false;
    state.factories.clear();
  }
  OrbitraImpl::resetForTesting();
  OrbitraStatistics::resetShared();
  OrbitraPush::resetForTesting();
  VPushStatisticsManager::resetShared();
  VarnoMobStat::resetShared();
  VarnoMobStatExceptionHandler::unregisterUncaughtExceptionHandler();
}

}  // namespace orbitra
