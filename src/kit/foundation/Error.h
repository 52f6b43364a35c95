#pragma once
// An error as a value: a domain naming who raised it, a code within that domain and a text
// fit to show the user. No exception crosses a module boundary; failures travel as these.

#include <string>

namespace kit {

struct Error {
  std::string domain;
  long code = 0;
  std::string localizedDescription;

  bool operator==(const Error&) const = default;
};

}  // namespace kit
