/*
 * Checks that CheckNetwork's two static checks answer from the Reachability flags forced in at the
 * moment of each call. The network counts as usable when it is reachable without a required
 * connection, or when it is transient, and unreadable flags make both checks false.
 */
#include <gtest/gtest.h>

#include "api/CheckNetwork.h"
#include "kit/net/Reachability.h"

namespace {

using kestrova::CheckNetwork;
using kit::Reachability;

// flags is nullopt when they cannot be read; the two bools are the expected answers.
struct FlagsCase {
  std::optional<uint32_t> flags;
  bool networkOk;
  bool notTransient;
};

class CheckNetworkFlags : public testing::TestWithParam<FlagsCase> {
 protected:
  // Drops the forced flags so they do not carry into later tests.
  void TearDown() override { Reachability::forceFlags(std::nullopt); }
};

TEST_P(CheckNetworkFlags, AnswersFromTheFlagsOfTheMoment) {
  const auto& c = GetParam();
  Reachability::forceFlags(c.flags);
  EXPECT_EQ(CheckNetwork::checkNetWorkIsOk(), c.networkOk);
  EXPECT_EQ(CheckNetwork::checkIsWifiNewWork(), c.notTransient);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckNetworkFlags,
    testing::Values(FlagsCase{Reachability::kReachable, true, true},
                    FlagsCase{Reachability::kReachable | Reachability::kConnectionRequired, false, true},
                    FlagsCase{Reachability::kTransientConnection, true, false},
                    FlagsCase{Reachability::kTransientConnection | Reachability::kConnectionRequired, true,
                              false},
                    FlagsCase{0u, false, true},  // nothing reachable, yet not transient
                    FlagsCase{Reachability::kConnectionRequired, false, true},
                    FlagsCase{std::nullopt, false, false}));  // flags that cannot be read

// A change of flags shows in the very next call.
TEST(CheckNetwork, FollowsAChangeAtOnce) {
  Reachability::forceFlags(uint32_t{Reachability::kReachable});
  EXPECT_TRUE(CheckNetwork::checkNetWorkIsOk());
  Reachability::forceFlags(uint32_t{0});
  EXPECT_FALSE(CheckNetwork::checkNetWorkIsOk());
  // A plain TEST has no TearDown, so the reset is done here.
  Reachability::forceFlags(std::nullopt);
}

}  // namespace
