/*
 * Keeps a process-wide list of named checks, each added by a SeamRegistration built at namespace
 * scope, and reports what every check answers when asked. The list and its mutex live in
 * function-local statics, so registrations running in other files' static initialisers find them
 * constructed whatever the initialisation order. seamStates copies the list under the lock and
 * runs the checks after releasing it.
 */
#include "base/Seams.h"

#include <mutex>
#include <utility>

#include "api/AddressRequests.h"
#include "api/CardRequests.h"

namespace kestrova {

namespace {

struct Seam {
  std::string name;
  std::function<bool()> installed;
};

std::mutex& seamsMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<Seam>& seams() {
  static std::vector<Seam> registered;
  return registered;
}

// The api's lookups lie below this folder and register here.
const SeamRegistration kAreaLookup("api area lookup", [] { return hasAreaLookup(); });
const SeamRegistration kDisplayNameLookup("api display name lookup", [] { return hasDisplayNameLookup(); });
const SeamRegistration kProductTypeLookup("api product type lookup", [] { return hasProductTypeLookup(); });

}  // namespace

SeamRegistration::SeamRegistration(std::string name, std::function<bool()> installed) {
  std::lock_guard<std::mutex> guard(seamsMutex());
  seams().push_back(Seam{std::move(name), std::move(installed)});
}

std::vector<SeamState> seamStates() {
  std::vector<Seam> copy;
  {
    std::lock_guard<std::mutex> guard(seamsMutex());
    copy = seams();
  }
  std::vector<SeamState> states;
  // A registration made with an empty function reads as not installed instead of throwing.
  for (const auto& seam : copy) states.push_back(SeamState{seam.name, seam.installed && seam.installed()});
  return states;
}

}  // namespace kestrova
