// The hub loads the stored login pages into memory when it is created. This needs a process in
// which nothing has made the hub yet, so it is a program of its own.
#include <gtest/gtest.h>

#include <filesystem>

#include "kit/foundation/AppFolders.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/UserDefaults.h"
#include "passport/KORUCacheService.h"
#include "passport/KORUMainManager.h"
#include "support/TestSupport.h"

namespace {

using koru::KORUCacheService;
using koru::KORUMainManager;

TEST(HubPreloadTest, CreatingTheHubLoadsStoredPagesIntoMemory) {
  testsupport::ManualTime time;
  testsupport::TempDir dir;
  kit::AppFolders::configure(dir.path(), "com.varno.alpha");
  kit::UserDefaults::resetStandard();

  const std::string stored = "wappass.varno.example/login.html";
  const std::string unlisted = "wappass.varno.example/other.html";
  const auto storedFile = *KORUCacheService::filePathForModuleId(stored);
  const auto unlistedFile = *KORUCacheService::filePathForModuleId(unlisted);
  ASSERT_TRUE(kit::writeFileAtomically(storedFile, "<html>stored</html>"));
  ASSERT_TRUE(kit::writeFileAtomically(unlistedFile, "<html>unlisted</html>"));
  kit::UserDefaults::standard().setObject(
      KORUMainManager::kCacheStatusKey,
      {{"cache", {{"enabled", true}, {"modules", {{{"id", stored}, {"version", 2}}}}}}});

  KORUMainManager::sharedManager().waitForPagePreload();

  // With the files gone, only what the preload put in memory is left.
  std::filesystem::remove(storedFile);
  std::filesystem::remove(unlistedFile);
  EXPECT_EQ(KORUCacheService::sharedInstance().loadCachePage(stored), "<html>stored</html>");
  EXPECT_FALSE(KORUCacheService::sharedInstance().loadCachePage(unlisted).has_value());
}

}  // namespace
