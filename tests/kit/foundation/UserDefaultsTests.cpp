#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <thread>
#include <vector>

#include "kit/foundation/AppFolders.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/UserDefaults.h"
#include "support/TestSupport.h"

using kit::UserDefaults;
using kit::Value;
using testsupport::TempDir;

namespace {

void writeText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The standard store of a fresh app sandbox in a temp folder.
class StandardDefaults : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::AppFolders::configure(dir_.path(), "com.test.defaults");
    UserDefaults::resetStandard();
  }
  void TearDown() override { UserDefaults::resetStandard(); }
  void restart() { UserDefaults::resetStandard(); }
  std::filesystem::path file() const {
    return dir_.path() / "apps" / "com.test.defaults" / "Library" / "Preferences" / "com.test.defaults.json";
  }
  TempDir dir_;
};

}  // namespace

TEST_F(StandardDefaults, EveryKindOfValueSurvivesARestart) {
  auto& defaults = UserDefaults::standard();
  EXPECT_EQ(defaults.path(), file());
  const kit::Bytes data{0x00, 0xff, 0x10, 'a'};
  const Value dictionary = {{"$data", "looks like a tag"}, {"$x", 1}, {"nested", Value::binary({1, 2, 3})}};
  ASSERT_TRUE(defaults.setBool("flag", true));
  ASSERT_TRUE(defaults.setInteger("count", std::numeric_limits<std::int64_t>::min()));
  ASSERT_TRUE(defaults.setDouble("rate", 3.25));
  ASSERT_TRUE(defaults.setString("version", "2.3.0"));
  ASSERT_TRUE(defaults.setData("image", data));
  ASSERT_TRUE(defaults.setData("empty", {}));
  ASSERT_TRUE(defaults.setArray("list", Value::array({"a", 2, false})));
  ASSERT_TRUE(defaults.setDictionary("dict", dictionary));
  ASSERT_TRUE(defaults.setString("$data", "a key that looks like the tag"));
  defaults.removeObjectForKey("nothing-there");

  restart();
  auto& again = UserDefaults::standard();
  EXPECT_EQ(&again, &defaults);
  EXPECT_TRUE(again.boolForKey("flag"));
  EXPECT_EQ(again.integerForKey("count"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(again.doubleForKey("rate"), 3.25);
  EXPECT_EQ(again.stringForKey("version"), "2.3.0");
  EXPECT_EQ(again.dataForKey("image"), data);
  EXPECT_EQ(again.dataForKey("empty"), kit::Bytes{});
  EXPECT_EQ(again.arrayForKey("list"), Value::array({"a", 2, false}));
  EXPECT_EQ(again.dictionaryForKey("dict"), dictionary);
  EXPECT_EQ(again.stringForKey("$data"), "a key that looks like the tag");
  EXPECT_EQ(again.dictionaryRepresentation().size(), 9u);

  again.removeObjectForKey("flag");
  restart();
  EXPECT_FALSE(UserDefaults::standard().objectForKey("flag"));
}

TEST(UserDefaults, ReadsValuesWithThePlatformsConversions) {
  TempDir dir;
  UserDefaults defaults(dir / "prefs.json");
  struct Case {
    Value stored;
    bool asBool;
    std::int64_t asInteger;
    double asDouble;
    std::optional<std::string> asString;
  };
  const std::vector<Case> cases = {
      {true, true, 1, 1.0, "1"},
      {0, false, 0, 0.0, "0"},
      {-3.75, true, -3, -3.75, "-3.75"},
      {1e300, true, std::numeric_limits<std::int64_t>::max(), 1e300, "1e+300"},
      {"  42abc", true, 42, 42.0, "  42abc"},
      {"-0009", true, -9, -9.0, "-0009"},
      {"yes", true, 0, 0.0, "yes"},
      {"NO", false, 0, 0.0, "NO"},
      {"1e3", true, 1, 1000.0, "1e3"},
      {Value::array({1}), false, 0, 0.0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.dump());
    ASSERT_TRUE(defaults.setObject("k", c.stored));
    EXPECT_EQ(defaults.boolForKey("k"), c.asBool);
    EXPECT_EQ(defaults.integerForKey("k"), c.asInteger);
    EXPECT_EQ(defaults.doubleForKey("k"), c.asDouble);
    EXPECT_EQ(defaults.stringForKey("k"), c.asString);
  }
  EXPECT_FALSE(defaults.boolForKey("missing"));
  EXPECT_EQ(defaults.integerForKey("missing"), 0);
  EXPECT_EQ(defaults.doubleForKey("missing"), 0.0);
  EXPECT_FALSE(defaults.stringForKey("missing"));
  EXPECT_FALSE(defaults.dataForKey("k"));
}

TEST(UserDefaults, RefusesWhatItCannotKeepAndKeepsThePreviousValue) {
  TempDir dir;
  UserDefaults defaults(dir / "prefs.json");
  ASSERT_TRUE(defaults.setInteger("k", 7));
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(defaults.setDouble("k", nan));
  EXPECT_FALSE(defaults.setDouble("k", -inf));
  EXPECT_FALSE(defaults.setArray("k", Value::array({1, Value::array({nan})})));
  EXPECT_FALSE(defaults.setDictionary("k", Value{{"member", nullptr}}));
  EXPECT_FALSE(defaults.setString("k", std::string("\xff\xfe", 2)));
  EXPECT_FALSE(defaults.setDictionary("k", Value::array()));
  EXPECT_FALSE(defaults.setString(std::string("\xc3", 1), "bad key"));
  EXPECT_EQ(defaults.integerForKey("k"), 7);

  UserDefaults reread(dir / "prefs.json");
  EXPECT_EQ(reread.dictionaryRepresentation(), (Value{{"k", 7}}));

  // Storing nothing removes the key, as the platform does.
  EXPECT_TRUE(defaults.setObject("k", Value()));
  EXPECT_FALSE(defaults.objectForKey("k"));
}

TEST_F(StandardDefaults, AnInterruptedWriteLeavesThePreviousFile) {
  auto& defaults = UserDefaults::standard();
  ASSERT_TRUE(defaults.setString("version", "2.2.0"));

  std::optional<std::string> mainFileAtCommit, temporaryAtCommit;
  defaults.setCommitHookForTesting([&](const std::filesystem::path& temporary) {
    mainFileAtCommit = kit::readFile(file());
    temporaryAtCommit = kit::readFile(temporary);
    return false;  // the process dies before the rename
  });
  ASSERT_TRUE(defaults.setString("version", "2.3.0"));
  defaults.setCommitHookForTesting(nullptr);

  // Until the rename the store's file still holds the old, complete content.
  ASSERT_TRUE(mainFileAtCommit && temporaryAtCommit);
  EXPECT_EQ(Value::parse(*mainFileAtCommit)["version"], "2.2.0");
  EXPECT_EQ(Value::parse(*temporaryAtCommit)["version"], "2.3.0");

  // A stray temporary file of a dead write is cleared away at the next start.
  const auto stray = file().parent_path() / (file().filename().string() + ".tmp-Ab12Cd");
  writeText(stray, "{\"version\": \"9");
  restart();
  EXPECT_EQ(UserDefaults::standard().stringForKey("version"), "2.2.0");
  EXPECT_FALSE(std::filesystem::exists(stray));
}

TEST_F(StandardDefaults, ADamagedFileReadsAsEmptyAndIsRepairedByTheNextWrite) {
  const std::vector<std::string> damaged = {
      "",
      "{\"version\": \"2.3",
      "\x01\x02garbage",
      "[1, 2, 3]",
      "{\"image\": {\"$data\": 5}}",
      "{\"image\": {\"$data\": \"not*base64\"}}",
      "{\"$unescaped\": 1}",
      "{\"version\": \"\xff\"}",
  };
  for (const auto& content : damaged) {
    SCOPED_TRACE(content);
    writeText(file(), content);
    restart();
    auto& defaults = UserDefaults::standard();
    EXPECT_TRUE(defaults.dictionaryRepresentation().empty());
    ASSERT_TRUE(defaults.setString("version", "2.3.0"));
    restart();
    EXPECT_EQ(UserDefaults::standard().stringForKey("version"), "2.3.0");
  }
}

TEST_F(StandardDefaults, WritesFromManyThreadsAllArrive) {
  constexpr int kThreads = 8, kKeysEach = 20;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kKeysEach; ++i) {
        UserDefaults::standard().setInteger("k" + std::to_string(t) + "-" + std::to_string(i), t * 100 + i);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  restart();
  auto& defaults = UserDefaults::standard();
  EXPECT_EQ(defaults.dictionaryRepresentation().size(), static_cast<size_t>(kThreads * kKeysEach));
  EXPECT_EQ(defaults.integerForKey("k7-19"), 719);
}
