/*
 * Runs the layering check over the real source tree and over a planted tree. For the real tree the
 * expected list is empty, and describe() goes into the failure message so a broken build names
 * each bad include. For the planted tree the whole describe() text is compared at once. That text
 * follows checkTree's order: files sorted by path, then lines in file order. Includes that point
 * down, such as api using kit/net or passport, produce nothing. So do bare names like "Planted.h"
 * and angle-bracket includes.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "LayeringCheck.h"

namespace {

// KESTROVA_SOURCE_DIR is a preprocessor define naming the project root; both trees are found under
// it.
const std::filesystem::path kSources = std::filesystem::path(KESTROVA_SOURCE_DIR) / "src";
const std::filesystem::path kPlanted = std::filesystem::path(KESTROVA_SOURCE_DIR) / "tests/layering/planted";

TEST(Layering, EveryIncludeOfTheSourcesPointsDown) {
  const auto violations = layering::checkTree(kSources);
  EXPECT_TRUE(violations.empty()) << layering::describe(violations);
}

// The number after each path counts that file's lines from one. Each reason shows how ranks
// compare: cards and addresses share rank 9, so that include is a sibling, while products (10)
// using trading (11) is simply not below. The kit entries compare part ranks instead, so graphics
// (2) may not use ui (3).
TEST(Layering, PlantedIncludesAgainstTheOrderAreEachReported) {
  EXPECT_EQ(layering::describe(layering::checkTree(kPlanted)),
            "api/Planted.cpp:4: \"ui/BaseCell.h\": api may not use ui (not below it)\n"
            "base/KTWebViewController.cpp:2: \"session/AccountManager.h\": base may not use session (not below it)\n"
            "base/KTWebViewController.cpp:3: \"app/UserCenterController.h\": base may not use app (not below it)\n"
            "cards/CardScreens.cpp:2: \"addresses/regions/KTProvincePickerViewController.h\": cards may not use "
            "addresses (a sibling, not below it)\n"
            "cards/CardScreens.cpp:3: \"products/FinanceManager.h\": cards may not use products (not below it)\n"
            "crowdfund/CrowdfundScreensHelper.cpp:3: \"insurance/InsuranceScreens.h\": crowdfund may not use insurance "
            "(a sibling, not below it)\n"
            "kit/foundation/Planted.h:3: \"kit/ui/View.h\": kit/foundation may not use kit/ui (not below it)\n"
            "kit/graphics/Path.cpp:2: \"kit/ui/View.h\": kit/graphics may not use kit/ui (not below it)\n"
            "kit/ui/Planted.cpp:2: \"kit/render/Renderer.h\": kit/ui may not use kit/render (not below it)\n"
            "products/KTProductViewController.cpp:2: \"trading/KTBuyViewController.h\": products may not use trading "
            "(not below it)\n"
            "products/KTProductViewController.cpp:3: \"trading/TradeRecordParsing.h\": products may not use trading "
            "(not below it)\n"
            "products/KTProductViewController.cpp:4: \"sim/Simulator.h\": products may not use sim (not below it)\n"
            "session/AccountManager.cpp:2: \"account/KTOpenAccountViewController.h\": session may not use account "
            "(not below it)\n");
}

}  // namespace
