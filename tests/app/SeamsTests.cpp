// The seam registry tells a filled seam from one nobody installs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>

#include "base/Seams.h"

namespace {

// Flag read by the "filled later" seam's check; the test sets it to show a seam's state follows
// its check.
std::atomic<bool> laterFilled{false};

// Each registration pairs a seam name with a check, and the test expects seamStates() to report
// the check's current result.
const kestrova::SeamRegistration kNeverFilled("test seam never filled", [] { return false; });
const kestrova::SeamRegistration kFilled("test seam filled", [] { return true; });
const kestrova::SeamRegistration kFilledLater("test seam filled later", [] { return laterFilled.load(); });

// Returns nullopt when no seam has this name, otherwise the first matching seam's installed flag,
// read afresh from seamStates() on each call.
std::optional<bool> stateOf(const std::string& name) {
  const auto states = kestrova::seamStates();
  const auto it = std::find_if(states.begin(), states.end(), [&](const auto& s) { return s.name == name; });
  if (it == states.end()) return std::nullopt;
  return it->installed;
}

TEST(SeamRegistry, EachSeamReportsWhetherItIsFilledNow) {
  EXPECT_EQ(stateOf("test seam never filled"), std::optional<bool>(false));
  EXPECT_EQ(stateOf("test seam filled"), std::optional<bool>(true));
  EXPECT_EQ(stateOf("test seam filled later"), std::optional<bool>(false));
  // Flipping the flag after the first read must change the next read.
  laterFilled = true;
  EXPECT_EQ(stateOf("test seam filled later"), std::optional<bool>(true));
  EXPECT_EQ(stateOf("no such seam"), std::nullopt);
  // The lower folders' own seams are registered alongside.
  EXPECT_TRUE(stateOf("api area lookup").has_value());
}

}  // namespace
