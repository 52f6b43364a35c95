#pragma once
// The seams the app fills at start-up: lookups and factories a lower folder declares and the app
// installs. Each registers here where it is declared, with a way to tell whether it is filled; the
// start-up test boots the app and asks every one, so a seam nobody installs fails it.
//
// A seam registers with a namespace-scope SeamRegistration in the .cpp that holds it.

#include <functional>
#include <string>
#include <vector>

namespace kestrova {

class SeamRegistration {
 public:
  SeamRegistration(std::string name, std::function<bool()> installed);
};

struct SeamState {
  std::string name;
  bool installed = false;
};
// Every registered seam, in registration order, as it is now.
std::vector<SeamState> seamStates();

}  // namespace kestrova
