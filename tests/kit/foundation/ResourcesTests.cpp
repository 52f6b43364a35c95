/*
 * Tests localizedString, which looks a key up in the JSON string tables of the resources folder
 * and returns the key itself when no text is found. The folder can be moved with an environment
 * variable, and lookups follow it while it is set. Bundle::main gives the app's info values, which
 * can be overridden for a test and restored with reload.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "kit/foundation/Bundle.h"
#include "kit/foundation/Localized.h"
#include "kit/foundation/Resources.h"
#include "support/TestSupport.h"

namespace {

// Points the resources folder somewhere else for one test.
class ResourcesOverride {
 public:
  // The third argument, 1, overwrites any value already set. The destructor removes the variable,
  // so lookups after the scope go back to the default folder, which the last check of each test
  // relies on.
  explicit ResourcesOverride(const std::filesystem::path& dir) {
    setenv("KESTROVA_RESOURCES_DIR", dir.c_str(), 1);
  }
  ~ResourcesOverride() { unsetenv("KESTROVA_RESOURCES_DIR"); }
};

}  // namespace

TEST(LocalizedString, TextOfTheTableOrTheKeyItself) {
  // Only without an override in the environment must resourcesDir be the folder given by the
  // KESTROVA_RESOURCES_DIR build macro.
  if (!std::getenv("KESTROVA_RESOURCES_DIR")) {
    EXPECT_EQ(kit::resourcesDir(), std::filesystem::path(KESTROVA_RESOURCES_DIR));
  }
  EXPECT_EQ(kit::localizedString("alert_title"), "提示");
  EXPECT_EQ(kit::localizedString("alert_confirm"), "确定");
  EXPECT_FALSE(kit::localizedString("no_network_string").empty());
  EXPECT_NE(kit::localizedString("string_request_error"), "string_request_error");
  // A text that is no key in any table is returned unchanged, as is an unknown key.
  EXPECT_EQ(kit::localizedString("感谢您的反馈，我们将不断优化产品!"), "感谢您的反馈，我们将不断优化产品!");
  EXPECT_EQ(kit::localizedString("no_such_key"), "no_such_key");
}

TEST(LocalizedString, FollowsTheResourcesFolderOfTheEnvironment) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir / "strings");
  // The override folder holds a single table, so keys found only in the default tables fall back
  // to the key itself while it is set.
  std::ofstream(dir / "strings" / "Localizable.json") << R"({"alert_title": "另一个提示", "number": 5})";
  {
    ResourcesOverride override(dir.path());
    EXPECT_EQ(kit::resourcePath("strings/Localizable.json"), dir / "strings/Localizable.json");
    EXPECT_EQ(kit::localizedString("alert_title"), "另一个提示");
    // A value that is not a string does not count as a text, so the key comes back.
    EXPECT_EQ(kit::localizedString("number"), "number");  // only texts count
    EXPECT_EQ(kit::localizedString("alert_confirm"), "alert_confirm");
  }
  EXPECT_EQ(kit::localizedString("alert_title"), "提示");
}

TEST(LocalizedString, ReadsEveryTableOfTheFolderAndTheFirstTextOfAKeyWins) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir / "strings");
  // "shared" is in two tables and reads "A". The truncated broken.json and the non-JSON notes.txt
  // add no keys, but they do not stop the other tables from being read.
  std::ofstream(dir / "strings" / "Localizable.json") << R"({"alert_title": "提示一", "shared": "A"})";
  std::ofstream(dir / "strings" / "trading.json") << R"({"buy_title": "购买", "shared": "B"})";
  std::ofstream(dir / "strings" / "broken.json") << R"({"half": )";
  std::ofstream(dir / "strings" / "notes.txt") << R"({"ignored": "x"})";
  {
    ResourcesOverride override(dir.path());
    EXPECT_EQ(kit::localizedString("alert_title"), "提示一");
    EXPECT_EQ(kit::localizedString("buy_title"), "购买");
    EXPECT_EQ(kit::localizedString("shared"), "A");
    EXPECT_EQ(kit::localizedString("half"), "half");
    EXPECT_EQ(kit::localizedString("ignored"), "ignored");
  }
  EXPECT_EQ(kit::localizedString("alert_title"), "提示");
}

// The values set with setInfoValue win until reload. Setting nullopt removes the entry, so
// displayName reads empty until reload brings the bundle's own values back.
TEST(Bundle, DescribesTheAppAndTakesTestOverrides) {
  auto& bundle = kit::Bundle::main();
  EXPECT_EQ(bundle.shortVersion(), "2.3.0");
  EXPECT_EQ(bundle.bundleIdentifier(), "com.varno.finance");
  EXPECT_FALSE(bundle.displayName().empty());
  EXPECT_EQ(bundle.infoValue("CFBundleDisplayName"), bundle.displayName());
  EXPECT_FALSE(bundle.infoValue("NoSuchKey"));

  bundle.setInfoValue("CFBundleShortVersionString", "2.4.0");
  bundle.setInfoValue("CFBundleDisplayName", std::nullopt);
  EXPECT_EQ(bundle.shortVersion(), "2.4.0");
  EXPECT_EQ(bundle.displayName(), "");
  bundle.reload();
  EXPECT_EQ(bundle.shortVersion(), "2.3.0");
  EXPECT_FALSE(bundle.displayName().empty());
}
