#include <gtest/gtest.h>

#include <filesystem>

#include "LayeringCheck.h"

namespace {

const std::filesystem::path kSources = std::filesystem::path(KESTROVA_SOURCE_DIR) / "src";
const std::filesystem::path kPlanted = std::filesystem::path(KESTROVA_SOURCE_DIR) / "tests/layering/planted";

TEST(Layering, EveryIncludeOfTheSourcesPointsDown) {
  const auto violations = layering::checkTree(kSources);
  EXPECT_TRUE(violations.empty()) << layering::describe(violations);
}

TEST(Layering, PlantedIncludesAgainstTheOrderAreEachReported) {
  EXPECT_EQ(layering::describe(layering::checkTree(kPlanted)),
            "api/Planted.cpp:4: \"ui/BaseCell.h\": api may not use ui (not below it)\n"
            "kit/foundation/Planted.h:3: \"kit/ui/View.h\": kit/foundation may not use kit/ui (not below it)\n"
            "kit/graphics/Path.cpp:2: \"kit/ui/View.h\": kit/graphics may not use kit/ui (not below it)\n"
            "kit/ui/Planted.cpp:2: \"kit/render/Renderer.h\": kit/ui may not use kit/render (not below it)\n"
            "products/KTProductViewController.cpp:3: \"trading/TradeRecordParsing.h\": products may use only the "
            "screens, managers, helpers and views of trading and app/base\n"
            "products/KTProductViewController.cpp:4: \"sim/Simulator.h\": products may not use sim (not below it)\n");
}

}  // namespace
