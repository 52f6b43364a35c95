// The app's own record of the session on disk: what a launch reads back, and what it makes of a file
// it did not write (damaged, edited, swapped for something else).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "api/SessionRecord.h"
#include "kit/foundation/AppFolders.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/UserDefaults.h"
#include "support/TestSupport.h"

namespace {

using kestrova::SessionRecord;

class SessionRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::AppFolders::configure(dir.path(), "com.kestrova.recordtest");
    kit::UserDefaults::resetStandard();
    SessionRecord::forgetHeld();
  }
  // The next launch reads the file again.
  static std::optional<SessionRecord> relaunchAndLoad() {
    SessionRecord::forgetHeld();
    return SessionRecord::load();
  }
  static void writeFile(const std::string& text) {
    ASSERT_TRUE(kit::writeFileAtomically(SessionRecord::path(), text));
  }

  testsupport::TempDir dir;
};

SessionRecord aLoggedInRecord() {
  SessionRecord record;
  record.uid = "880001";
  record.patternOn = true;
  record.triesLeft = 3;
  record.clearStoredCurrent = true;
  record.endedAccounts = {"880003"};
  record.activeUnwritten = true;
  record.patternFlags = {{"880001", true}, {"880003", false}};
  return record;
}

TEST_F(SessionRecordTest, AnOlderFolderHasNoRecordAndASavedOneReadsBackWhole) {
  EXPECT_EQ(SessionRecord::load(), std::nullopt);
  ASSERT_TRUE(SessionRecord::save(aLoggedInRecord()));
  EXPECT_EQ(relaunchAndLoad(), aLoggedInRecord());
  ASSERT_TRUE(SessionRecord::update([](SessionRecord& record) {
    record.uid.reset();
    record.patternOn.reset();
  }));
  const auto read = relaunchAndLoad();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->uid, std::nullopt);
  EXPECT_EQ(read->patternOn, std::nullopt) << "not known, which is not off";
  EXPECT_EQ(read->endedAccounts, std::vector<std::string>{"880003"});
}

// Whatever the file holds that is not a record the app wrote reads as nobody logged in, with
// nothing to write: that account logs in again, rather than being let in on a file's word.
TEST_F(SessionRecordTest, AFileThatIsNoRecordReadsAsNobody) {
  const std::string good = aLoggedInRecord().serialized();
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "[";
  std::string huge = good;
  huge.insert(huge.size() - 1, ",\"pad\":\"" + std::string(SessionRecord::kMaxFileBytes, 'x') + "\"");
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"not json", "uid=880001"},
      {"cut short", good.substr(0, good.size() / 2)},
      {"a list", "[" + good + "]"},
      {"deep", deep},
      {"too big", huge},
      {"another version",
       R"({"version":2,"uid":"880001","pattern_on":true,"tries_left":5,"unwritten":{"clear_current":false,"ended":[],"active":false,"patterns":{}}})"},
      {"uid a number",
       R"({"version":1,"uid":880001,"pattern_on":true,"tries_left":5,"unwritten":{"clear_current":false,"ended":[],"active":false,"patterns":{}}})"},
      {"uid empty",
       R"({"version":1,"uid":"","pattern_on":true,"tries_left":5,"unwritten":{"clear_current":false,"ended":[],"active":false,"patterns":{}}})"},
      {"no uid",
       R"({"version":1,"pattern_on":true,"tries_left":5,"unwritten":{"clear_current":false,"ended":[],"active":false,"patterns":{}}})"},
      {"switch a string",
       R"({"version":1,"uid":"880001","pattern_on":"no","tries_left":5,"unwritten":{"clear_current":false,"ended":[],"active":false,"patterns":{}}})"},
      {"tries past full",
       R"({"version":1,"uid":"880001","pattern_on":true,"tries_left":99,"unwritten":{"clear_current":false,"ended":[],"active":false,"patterns":{}}})"},
      {"tries below none",
       R"({"version":1,"uid":"880001","pattern_on":true,"tries_left":-1,"unwritten":{"clear_current":false,"ended":[],"active":false,"patterns":{}}})"},
      {"tries a fraction",
       R"({"version":1,"uid":"880001","pattern_on":true,"tries_left":4.5,"unwritten":{"clear_current":false,"ended":[],"active":false,"patterns":{}}})"},
      {"ended not a list",
       R"({"version":1,"uid":"880001","pattern_on":true,"tries_left":5,"unwritten":{"clear_current":false,"ended":"880003","active":false,"patterns":{}}})"},
      {"an ended uid a number",
       R"({"version":1,"uid":"880001","pattern_on":true,"tries_left":5,"unwritten":{"clear_current":false,"ended":[880003],"active":false,"patterns":{}}})"},
      {"a flag a string",
       R"({"version":1,"uid":"880001","pattern_on":true,"tries_left":5,"unwritten":{"clear_current":false,"ended":[],"active":false,"patterns":{"880001":"on"}}})"},
      {"no unwritten part", R"({"version":1,"uid":"880001","pattern_on":true,"tries_left":5})"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    writeFile(text);
    const auto read = relaunchAndLoad();
    ASSERT_TRUE(read) << "a file is there: that is no older folder";
    EXPECT_EQ(*read, SessionRecord{});
  }
}

TEST_F(SessionRecordTest, SomethingElseInTheRecordsPlaceReadsAsNobody) {
  testsupport::TempDir elsewhere;
  const auto target = elsewhere / "record.json";
  { std::ofstream(target) << aLoggedInRecord().serialized(); }
  std::filesystem::create_directories(SessionRecord::path().parent_path());
  std::filesystem::create_symlink(target, SessionRecord::path());
  EXPECT_EQ(relaunchAndLoad(), SessionRecord{}) << "a link is not followed";
  std::filesystem::remove(SessionRecord::path());
  std::filesystem::create_directory(SessionRecord::path());
  EXPECT_EQ(relaunchAndLoad(), SessionRecord{}) << "a folder";
}

// The lists the stores have still to take stay bounded, however many accounts come and go.
TEST_F(SessionRecordTest, WhatIsLeftToWriteStaysWithinTheReadersBounds) {
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(SessionRecord::update([i](SessionRecord& record) {
      record.endedAccounts.push_back(std::to_string(1000 + i));
      record.patternFlags[std::to_string(1000 + i)] = false;
    }));
  }
  const auto read = relaunchAndLoad();
  ASSERT_TRUE(read) << "the file written is one the reader takes";
  EXPECT_EQ(read->endedAccounts.size(), SessionRecord::kMaxAccounts);
  EXPECT_EQ(read->endedAccounts.back(), "1099") << "the newest stay";
  EXPECT_EQ(read->patternFlags.size(), SessionRecord::kMaxAccounts);
}

// An older version's folder: its switch and tries copies start the record.
TEST_F(SessionRecordTest, AnOlderFoldersCopiesStartTheRecord) {
  auto& defaults = kit::UserDefaults::standard();
  EXPECT_EQ(SessionRecord::fromOlderCopies(std::nullopt).patternOn, std::nullopt);
  EXPECT_EQ(SessionRecord::fromOlderCopies(std::nullopt).triesLeft, 0)
      << "no tries kept: the first miss ends it";
  defaults.setBool(SessionRecord::kPatternSwitchKey, true);
  defaults.setString(SessionRecord::kTriesKey, "3");
  auto record = SessionRecord::fromOlderCopies(std::string("880001"));
  EXPECT_EQ(record.uid, std::optional<std::string>("880001"));
  EXPECT_EQ(record.patternOn, std::optional<bool>(true));
  EXPECT_EQ(record.triesLeft, 3);
  // The switch's own file, where there is one, comes before the settings' copy.
  ASSERT_TRUE(kit::writeFileAtomically(kit::AppFolders::library() / "pattern_switch", "0"));
  EXPECT_EQ(SessionRecord::fromOlderCopies(std::nullopt).patternOn, std::optional<bool>(false));
  defaults.setString(SessionRecord::kTriesKey, "99");
  EXPECT_EQ(SessionRecord::fromOlderCopies(std::nullopt).triesLeft, SessionRecord::kFullTries);
}

}  // namespace
