// The app's own record of the session on disk: what a launch reads back, and what it makes of a file
// it did not write (damaged, edited, swapped for something else).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/SessionRecord.h"
#include "kit/foundation/AppFolders.h"
#include "kit/foundation/BusyStores.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/FileLock.h"
#include "kit/foundation/UserDefaults.h"
#include "support/LockHolder.h"
#include "support/OtherProcess.h"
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
  record.joinUnwritten = SessionRecord::Join{"880001", true};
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
      {"a join without its uid",
       R"({"version":1,"uid":"880001","pattern_on":true,"tries_left":5,"unwritten":{"clear_current":false,"ended":[],"active":false,"patterns":{},"join":{"shared":true}}})"},
      {"a join not an object",
       R"({"version":1,"uid":"880001","pattern_on":true,"tries_left":5,"unwritten":{"clear_current":false,"ended":[],"active":false,"patterns":{},"join":"880001"}})"},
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

// An ended account keeps its place until the stores take its removal, however many accounts come
// and go before they do: forgotten, its entries and ticket would stay on the device for good.
TEST_F(SessionRecordTest, NoAccountTheAppEndedIsForgottenBeforeTheStoresTakeIt) {
  constexpr int kAccounts = 300;
  for (int i = 0; i < kAccounts; ++i) {
    ASSERT_TRUE(SessionRecord::update([i](SessionRecord& record) {
      record.endAccount(std::to_string(1000 + i));
      record.patternFlags[std::to_string(1000 + i)] = false;
    }));
  }
  const auto read = relaunchAndLoad();
  ASSERT_TRUE(read);
  ASSERT_EQ(read->endedAccounts.size(), static_cast<std::size_t>(kAccounts));
  EXPECT_EQ(read->endedAccounts.front(), "1000") << "the oldest stays";
  EXPECT_EQ(read->endedAccounts.back(), "1299");
  EXPECT_EQ(read->patternFlags.size(), static_cast<std::size_t>(kAccounts));
  EXPECT_TRUE(read->patternFlags.contains("1000"));
}

// A login still to join the passport's lists goes when its account ends, or nobody is logged in.
TEST_F(SessionRecordTest, ALoginToJoinTheListsGoesWithItsAccount) {
  SessionRecord record = aLoggedInRecord();
  record.endAccount("880003");
  EXPECT_EQ(record.joinUnwritten, std::optional(SessionRecord::Join{"880001", true})) << "another account";
  record.endAccount("880001");
  EXPECT_EQ(record.joinUnwritten, std::nullopt);
  record = aLoggedInRecord();
  record.endSession(false);
  EXPECT_EQ(record.joinUnwritten, std::nullopt);
  record.clearStoredCurrent = false;
  record.endedAccounts.clear();
  record.activeUnwritten = false;
  record.patternFlags.clear();
  EXPECT_FALSE(record.hasUnwritten());
  record.joinUnwritten = SessionRecord::Join{"880001", false};
  EXPECT_TRUE(record.hasUnwritten());
}

// A link standing in the record's place (planted, or left by a tool) is replaced by the next write,
// never written through: what it points at stays as it was.
TEST_F(SessionRecordTest, AWriteReplacesALinkInTheRecordsPlace) {
  testsupport::TempDir elsewhere;
  const auto target = elsewhere / "someone-elses.json";
  { std::ofstream(target) << "theirs"; }
  std::filesystem::create_directories(SessionRecord::path().parent_path());
  std::filesystem::create_symlink(target, SessionRecord::path());
  ASSERT_TRUE(SessionRecord::save(aLoggedInRecord()));
  EXPECT_EQ(kit::readFile(target), std::optional<std::string>("theirs"));
  EXPECT_FALSE(std::filesystem::is_symlink(SessionRecord::path()));
  EXPECT_EQ(relaunchAndLoad(), aLoggedInRecord());
}

// A record the previous version wrote has no login to join the lists: it reads as it was.
TEST_F(SessionRecordTest, ARecordWithoutALoginToJoinReadsAsItWas) {
  writeFile(
      R"({"version":1,"uid":"880001","pattern_on":true,"tries_left":4,"unwritten":{"clear_current":false,"ended":["880003"],"active":true,"patterns":{}}})");
  const auto read = relaunchAndLoad();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->uid, std::optional<std::string>("880001"));
  EXPECT_EQ(read->triesLeft, 4);
  EXPECT_EQ(read->joinUnwritten, std::nullopt);
}

// Two processes decide at once: each update applies to the file as the other left it, so neither
// writes its older copy over what the other decided.
TEST_F(SessionRecordTest, TwoProcessesDecidingAtOnceKeepEachOthersDecisions) {
  ASSERT_TRUE(SessionRecord::save(SessionRecord{}));
  constexpr int kEach = 60;
  auto decide = [](const char* who) {
    for (int i = 0; i < kEach; ++i) {
      SessionRecord::update([&](SessionRecord& record) { record.endAccount(who + std::to_string(i)); });
    }
  };
  ASSERT_TRUE(testsupport::inAnotherProcess([&] { decide("there-"); }, [&] { decide("here-"); }));
  const auto read = relaunchAndLoad();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->endedAccounts.size(), 2u * kEach) << "every decision of both processes";
}

// The other process logs the account out while this one still holds it: this one reads that, and a
// decision of its own changes only what it decides.
TEST_F(SessionRecordTest, AnotherProcesssDecisionStandsAndIsReadHere) {
  ASSERT_TRUE(SessionRecord::save(aLoggedInRecord()));
  ASSERT_EQ(SessionRecord::load()->uid, std::optional<std::string>("880001"));
  const auto changesBefore = SessionRecord::changesByOthers();
  ASSERT_TRUE(testsupport::inAnotherProcess([] {
    SessionRecord::update([](SessionRecord& record) {
      record.endAccount("880001");
      record.endSession(true);
    });
  }));
  const auto seen = SessionRecord::load();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->uid, std::nullopt) << "read without a relaunch";
  EXPECT_GT(SessionRecord::changesByOthers(), changesBefore);
  ASSERT_TRUE(SessionRecord::update([](SessionRecord& record) { record.triesLeft = 2; }));
  const auto read = relaunchAndLoad();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->uid, std::nullopt) << "the older copy is never written back";
  EXPECT_EQ(read->patternOn, std::optional<bool>(false));
  EXPECT_NE(std::find(read->endedAccounts.begin(), read->endedAccounts.end(), "880001"),
            read->endedAccounts.end());
  EXPECT_EQ(read->triesLeft, 2);
  const auto changesNow = SessionRecord::changesByOthers();
  ASSERT_TRUE(SessionRecord::update([](SessionRecord& record) { record.triesLeft = 1; }));
  EXPECT_EQ(SessionRecord::changesByOthers(), changesNow) << "this process's own writes are not another's";
}

// A process that keeps the record's lock (stopped, hung) holds no decision back for good.
TEST_F(SessionRecordTest, ADecisionIsWrittenWhenAnotherProcessKeepsTheLock) {
  kit::BusyStores::resetForTesting(std::chrono::milliseconds(50));
  std::filesystem::create_directories(SessionRecord::lockPath().parent_path());
  {
    testsupport::LockHolder holder(SessionRecord::lockPath(), testsupport::LockHolder::Kind::flock);
    ASSERT_TRUE(SessionRecord::save(aLoggedInRecord()));
  }
  kit::BusyStores::resetForTesting();
  EXPECT_EQ(relaunchAndLoad(), aLoggedInRecord());
}

// Once a wait for the record's lock has run out, an update still waits for a rename another process
// is in the middle of (it lets go there), rather than taking it for the process that hung.
TEST_F(SessionRecordTest, ARenameUnderWayIsWaitedForOnceTheLockWasMarkedBusy) {
  ASSERT_TRUE(SessionRecord::save(aLoggedInRecord()));
  kit::BusyStores::noteBusy(SessionRecord::lockPath().string(), std::chrono::milliseconds(0));
  auto renaming = std::make_unique<testsupport::LockHolder>(SessionRecord::lockPath(),
                                                            testsupport::LockHolder::Kind::flock);
  kit::FileLock::setBusyTryHookForTesting([&renaming] { renaming.reset(); });
  const bool written = SessionRecord::update([](SessionRecord& record) { record.triesLeft = 2; });
  kit::FileLock::setBusyTryHookForTesting({});
  ASSERT_TRUE(written);
  EXPECT_EQ(renaming, nullptr) << "asked for the lock again";
  EXPECT_FALSE(kit::BusyStores::isBusy(SessionRecord::lockPath().string())) << "had, not passed by";
  kit::BusyStores::resetForTesting();
  EXPECT_EQ(relaunchAndLoad()->triesLeft, 2);
}

// A process killed between writing its temporary file and renaming it into place leaves that file:
// the next write of the record takes it away.
TEST_F(SessionRecordTest, AWriteRemovesWhatAKilledWriteLeft) {
  ASSERT_TRUE(SessionRecord::save(aLoggedInRecord()));
  auto leftovers = [] {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(SessionRecord::path().parent_path())) {
      if (entry.path().filename().string().starts_with("session_record.json.tmp")) found.push_back(entry.path());
    }
    return found;
  };
  ASSERT_TRUE(testsupport::inAnotherProcess([] {
    kit::AtomicWriteOptions killedBeforeTheRename;
    killedBeforeTheRename.beforeCommit = [](const std::filesystem::path&) -> bool { ::_exit(0); };
    kit::writeFileAtomically(SessionRecord::path(), SessionRecord{}.serialized(), killedBeforeTheRename);
  }));
  ASSERT_EQ(leftovers().size(), 1u);
  EXPECT_EQ(relaunchAndLoad(), aLoggedInRecord()) << "the kill left the record as it was";
  ASSERT_TRUE(SessionRecord::update([](SessionRecord& record) { record.triesLeft = 2; }));
  EXPECT_EQ(leftovers(), std::vector<std::filesystem::path>{});
}

// Processes of the app that start together, each running `work` with its number; true when all of
// them ended well.
bool inProcessesAtOnce(int count, const std::function<void(int)>& work) {
  int go[2];
  if (::pipe(go) != 0) return false;
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    const pid_t child = ::fork();
    if (child < 0) break;
    if (child == 0) {
      ::close(go[1]);
      char byte = 0;
      // The start is the pipe's end: every process reads it at once.
      const bool started = ::read(go[0], &byte, 1) == 0;
      if (started) work(i);
      ::_exit(started ? 0 : 1);
    }
    children.push_back(child);
  }
  ::close(go[0]);
  ::close(go[1]);
  bool allWell = static_cast<int>(children.size()) == count;
  for (const pid_t child : children) {
    int status = 0;
    allWell =
        ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && allWell;
  }
  return allWell;
}

// Another process stops inside an update, after it has read the record (A logged in) and before it
// writes; meanwhile this one logs A out, with the lock free or kept by a third process (it then
// writes without it, after the wait). The stopped process goes on: it writes its decision over the
// logout, not its older copy.
TEST_F(SessionRecordTest, AnUpdateThatReadBeforeAnotherProcessDecidedAppliesToWhatThatOneWrote) {
  for (const bool lockKept : {false, true}) {
    SCOPED_TRACE(lockKept ? "the lock kept by a third process" : "the lock free");
    ASSERT_TRUE(SessionRecord::save(aLoggedInRecord()));
    int readDone[2];
    int resume[2];
    ASSERT_EQ(::pipe(readDone), 0);
    ASSERT_EQ(::pipe(resume), 0);
    const pid_t stopped = ::fork();
    ASSERT_GE(stopped, 0);
    if (stopped == 0) {
      bool first = true;
      SessionRecord::setAfterReadHookForTesting([&] {
        if (!first) return;
        first = false;
        char byte = 0;
        if (::write(readDone[1], "R", 1) != 1 || ::read(resume[0], &byte, 1) != 1) ::_exit(2);
      });
      // A miss of A's, judged on the record as it read it.
      const bool written = SessionRecord::update([](SessionRecord& record) {
        if (record.uid == std::optional<std::string>("880001")) record.triesLeft = 2;
        record.patternFlags["880005"] = true;
      });
      ::_exit(written ? 0 : 1);
    }
    char byte = 0;
    ASSERT_EQ(::read(readDone[0], &byte, 1), 1) << "the other process has read the record";
    {
      std::optional<testsupport::LockHolder> keeper;
      if (lockKept) {
        kit::BusyStores::resetForTesting(std::chrono::milliseconds(50));
        keeper.emplace(SessionRecord::lockPath(), testsupport::LockHolder::Kind::flock);
      }
      ASSERT_TRUE(SessionRecord::update([](SessionRecord& record) {
        record.endAccount("880001");
        record.endSession(true);
      }));
    }
    kit::BusyStores::resetForTesting();
    ASSERT_EQ(::write(resume[1], "G", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(stopped, &status, 0), stopped);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const int fd : {readDone[0], readDone[1], resume[0], resume[1]}) ::close(fd);

    const auto read = relaunchAndLoad();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->uid, std::nullopt) << "the logout stands";
    EXPECT_EQ(read->patternOn, std::optional<bool>(false));
    EXPECT_NE(std::find(read->endedAccounts.begin(), read->endedAccounts.end(), "880001"),
              read->endedAccounts.end());
    EXPECT_EQ(read->triesLeft, 3) << "A's miss was judged on a session that has ended meanwhile";
    EXPECT_EQ(read->patternFlags.count("880005"), 1u) << "the other process's decision is written too";
  }
}

// Three processes update back to back, also after a wait for the lock has run out in each (it then
// only tries, and a rename under way must not pass for a hung holder): every decision stays.
TEST_F(SessionRecordTest, ThreeProcessesUpdatingBackToBackKeepEveryDecision) {
  constexpr int kProcesses = 3;
  constexpr int kEach = 150;
  for (const bool markedBusy : {false, true}) {
    SCOPED_TRACE(markedBusy ? "a wait for the lock ran out before" : "the lock never waited for");
    ASSERT_TRUE(SessionRecord::save(SessionRecord{}));
    kit::BusyStores::resetForTesting();
    if (markedBusy)
      kit::BusyStores::noteBusy(SessionRecord::lockPath().string(), std::chrono::milliseconds(0));
    ASSERT_TRUE(inProcessesAtOnce(kProcesses, [](int process) {
      for (int i = 0; i < kEach; ++i) {
        if (!SessionRecord::update([&](SessionRecord& record) {
              record.endAccount(std::to_string(process) + "-" + std::to_string(i));
            }))
          ::_exit(1);
      }
    }));
    kit::BusyStores::resetForTesting();
    const auto read = relaunchAndLoad();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->endedAccounts.size(), static_cast<std::size_t>(kProcesses * kEach));
  }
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
