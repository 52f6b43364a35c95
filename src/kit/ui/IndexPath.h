#pragma once
// A row's place in a sectioned list.

#include <compare>

namespace kit {

struct IndexPath {
  int section = 0;
  int row = 0;
  auto operator<=>(const IndexPath&) const = default;
};

}  // namespace kit
