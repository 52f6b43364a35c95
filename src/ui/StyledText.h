#pragma once
// A text with styled stretches, as labels show it.
#include <string>
#include <vector>

#include "kit/ui/Label.h"

namespace kestrova {

struct StyledText {
  std::string text;
  std::vector<kit::TextStyleRun> runs;

  bool empty() const { return text.empty(); }
  void applyTo(kit::Label& label) const { label.setStyledText(text, runs); }
  bool operator==(const StyledText&) const = default;
};

}  // namespace kestrova
