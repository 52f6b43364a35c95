#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <mbedtls/sha256.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTROVA_TESTS_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(KESTROVA_TESTS_UNDER_ASAN)
#define KESTROVA_TESTS_UNDER_ASAN 1
#endif
#ifdef KESTROVA_TESTS_UNDER_ASAN
#include <sanitizer/allocator_interface.h>
#endif

#include "kit/foundation/AppFolders.h"
#include "kit/foundation/BusyStores.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/UserDefaults.h"
#include "support/LockHolder.h"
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
  // The value never reached the disk: the setter says so, and the store keeps the old one.
  EXPECT_FALSE(defaults.setString("version", "2.3.0"));
  EXPECT_EQ(defaults.stringForKey("version"), "2.2.0");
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

namespace {

// `levels` lists (or dictionaries) one inside the other around `leaf`.
Value nested(int levels, bool dictionaries, Value leaf = 1) {
  Value value = std::move(leaf);
  for (int i = 0; i < levels; ++i) {
    value = dictionaries ? Value{{"k", std::move(value)}} : Value::array({std::move(value)});
  }
  return value;
}

std::vector<std::filesystem::path> keptAside(const std::filesystem::path& file) {
  std::vector<std::filesystem::path> found;
  if (!std::filesystem::exists(file.parent_path())) return found;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
    if (entry.path().filename().string().starts_with(file.filename().string() + ".damaged-"))
      found.push_back(entry.path());
  }
  return found;
}

}  // namespace

TEST_F(StandardDefaults, WhatASetterAcceptsIsReadBackWithEveryOtherKey) {
  struct Case {
    const char* name;
    Value value;
    bool accepted;
  };
  constexpr int kMax = UserDefaults::kMaxNesting;
  std::vector<Case> cases;  // built in place: copying a deep value recurses
  cases.push_back({"lists at the limit", nested(kMax, false), true});
  cases.push_back({"lists one past the limit", nested(kMax + 1, false), false});
  cases.push_back({"dictionaries at the limit", nested(kMax, true), true});
  cases.push_back({"dictionaries one past the limit", nested(kMax + 1, true), false});
  cases.push_back({"data at the limit", nested(kMax - 1, false, Value::binary({1, 2})), true});
  cases.push_back({"data one past the limit", nested(kMax, false, Value::binary({1, 2})), false});
  cases.push_back({"far too deep", nested(20000, false), false});
  // Large enough to be kept in a file of its own, and read back from there.
  const std::string large(20 * 1024, 'x');
  cases.push_back({"large, lists at the limit", nested(kMax, false, large), true});
  cases.push_back({"large, dictionaries at the limit", nested(kMax, true, large), true});
  cases.push_back(
      {"large, data at the limit",
       nested(kMax - 1, false, Value::binary(std::vector<std::uint8_t>(large.begin(), large.end()))), true});
  cases.push_back({"large, one past the limit", nested(kMax + 1, false, large), false});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(file());
    restart();
    auto& defaults = UserDefaults::standard();
    ASSERT_TRUE(defaults.setString("token", "keep me"));
    // Say a service answer, cached as it came.
    EXPECT_EQ(defaults.setObject("answer", c.value), c.accepted);
    restart();
    auto& again = UserDefaults::standard();
    EXPECT_EQ(again.stringForKey("token"), "keep me");
    const auto answer = again.objectForKey("answer");
    EXPECT_EQ(answer.has_value(), c.accepted);
    if (answer && c.accepted) {
      EXPECT_TRUE(*answer == c.value);
    }
    EXPECT_TRUE(keptAside(file()).empty());
  }
}

TEST_F(StandardDefaults, OneDamagedEntryCostsOnlyThatEntry) {
  struct Case {
    const char* name;
    std::string text;
    Value readable;
  };
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::vector<Case> cases = {
      {"bad data", R"({"a": 1, "image": {"$data": "not*base64"}, "b": "x"})", {{"a", 1}, {"b", "x"}}},
      {"unescaped $ key", R"({"a": 1, "d": {"$x": 1}, "b": [true]})", {{"a", 1}, {"b", {true}}}},
      {"null value", R"({"a": 1, "n": null, "l": [1, null], "b": 2.5})", {{"a", 1}, {"b", 2.5}}},
      {"nesting far too deep",
       R"({"a": 1, "deep": )" + deep + R"(, "b": {"c": [1]}})",
       {{"a", 1}, {"b", {{"c", {1}}}}}},
      {"nesting one past the limit",
       R"({"a": 1, "deep": )" + nested(UserDefaults::kMaxNesting + 1, false).dump() + R"(, "b": 2})",
       {{"a", 1}, {"b", 2}}},
      {"truncated", R"({"a": 1, "b": {"c": "d"}, "e": [1, 2)", {{"a", 1}, {"b", {{"c", "d"}}}}},
      {"truncated in a key", R"({"a": 1, "b": 2, "lo)", {{"a", 1}, {"b", 2}}},
      {"bytes after the end", R"({"a": 1, "b": 2}garbage)", {{"a", 1}, {"b", 2}}},
      {"number out of range", R"({"a": 1, "b": 2, "big": 1e400, "c": 3})", {{"a", 1}, {"b", 2}}},
      {"not a dictionary", R"([1, 2, 3])", Value::object()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& old : keptAside(file())) std::filesystem::remove(old);
    writeText(file(), c.text);
    restart();
    auto& defaults = UserDefaults::standard();
    EXPECT_EQ(defaults.dictionaryRepresentation(), c.readable);
    // The damaged file is kept aside byte for byte, and only once however often it is read.
    restart();
    EXPECT_EQ(UserDefaults::standard().dictionaryRepresentation(), c.readable);
    auto aside = keptAside(file());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(kit::readFile(aside[0]), c.text);

    // The next write keeps every readable entry, not just its own.
    ASSERT_TRUE(defaults.setString("new", "value"));
    restart();
    Value expected = c.readable;
    expected["new"] = "value";
    EXPECT_EQ(UserDefaults::standard().dictionaryRepresentation(), expected);
    EXPECT_EQ(keptAside(file()).size(), 1u);
  }
}

TEST(UserDefaults, ReadingTheFileTellsDamageApart) {
  bool damaged = true;
  EXPECT_EQ(UserDefaults::readFileContents(R"({"a": {"$$b": {"$data": "AQI="}}})", &damaged),
            (Value{{"a", {{"$b", Value::binary({1, 2})}}}}));
  EXPECT_FALSE(damaged);
  EXPECT_EQ(UserDefaults::readFileContents("{}", &damaged), Value::object());
  EXPECT_FALSE(damaged);
  EXPECT_EQ(UserDefaults::readFileContents(R"({"a": 1, "a": 2})", &damaged), (Value{{"a", 2}}));
  EXPECT_FALSE(damaged);
  for (const std::string text : {"", "{", "nul", "\"text\"", "{\"a\": 1,}", "{\"a\" 1}"}) {
    UserDefaults::readFileContents(text, &damaged);
    EXPECT_TRUE(damaged) << text;
  }
}

TEST(UserDefaults, AnotherProcessReadingDoesNotBreakAWriteInProgress) {
  TempDir dir;
  const auto path = dir / "prefs.json";
  {
    UserDefaults first(path);
    ASSERT_TRUE(first.setString("before", "1"));
  }
  int atCommit[2], goOn[2];
  ASSERT_EQ(::pipe(atCommit), 0);
  ASSERT_EQ(::pipe(goOn), 0);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    // The writing process: stop between writing its temporary file and renaming it.
    UserDefaults defaults(path);
    defaults.setCommitHookForTesting([&](const std::filesystem::path&) {
      char byte = 'C';
      return ::write(atCommit[1], &byte, 1) == 1 && ::read(goOn[0], &byte, 1) == 1;
    });
    const bool stored = defaults.setString("written", "by the other process");
    ::_exit(stored ? 0 : 1);
  }
  char byte = 0;
  ASSERT_EQ(::read(atCommit[0], &byte, 1), 1);
  std::vector<std::filesystem::path> temporaries;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().filename().string().starts_with("prefs.json.tmp-")) temporaries.push_back(entry.path());
  }
  ASSERT_EQ(temporaries.size(), 1u);

  // Meanwhile this process starts and reads the same file.
  {
    UserDefaults reader(path);
    EXPECT_EQ(reader.stringForKey("before"), "1");
  }
  EXPECT_TRUE(std::filesystem::exists(temporaries[0]));

  ASSERT_EQ(::write(goOn[1], "G", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  for (int fd : {atCommit[0], atCommit[1], goOn[0], goOn[1]}) ::close(fd);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer's setter failed";
  UserDefaults after(path);
  EXPECT_EQ(after.stringForKey("written"), "by the other process");
  EXPECT_EQ(after.stringForKey("before"), "1");
}

// Two processes set their own keys on one file at the same time: every setter that answered true
// has its value on disk at the end, whoever wrote last.
TEST(UserDefaults, WritersInTwoProcessesMergeRatherThanOverwrite) {
  TempDir dir;
  const auto path = dir / "prefs.json";
  constexpr int kKeys = 100;
  {
    UserDefaults first(path);
    ASSERT_TRUE(first.setString("shared", "before"));
    ASSERT_TRUE(first.setString("doomed", "x"));
  }
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> writers;
  for (const char* name : {"a", "b"}) {
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      UserDefaults defaults(path);  // each read the file before the other wrote anything
      char byte = 0;
      if (::read(start[0], &byte, 1) != 1) ::_exit(2);
      bool ok = true;
      for (int i = 0; i < kKeys; ++i)
        ok = defaults.setInteger(std::string(name) + std::to_string(i), i) && ok;
      if (std::string(name) == "b") defaults.removeObjectForKey("doomed");
      ::_exit(ok ? 0 : 1);
    }
    writers.push_back(writer);
  }
  ASSERT_EQ(::write(start[1], "GG", 2), 2);
  for (pid_t writer : writers) {
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a setter failed";
  }
  ::close(start[0]);
  ::close(start[1]);
  UserDefaults after(path);
  const Value all = after.dictionaryRepresentation();
  EXPECT_EQ(all.size(), 2u * kKeys + 1) << all.dump();
  for (int i = 0; i < kKeys; ++i) {
    EXPECT_EQ(after.integerForKey("a" + std::to_string(i)), i);
    EXPECT_EQ(after.integerForKey("b" + std::to_string(i)), i);
  }
  EXPECT_EQ(after.stringForKey("shared"), "before");
  EXPECT_FALSE(after.objectForKey("doomed"));
}

TEST(UserDefaults, TwoStoresOnOneFileInOneProcessSeeEachOthersWritesAtTheirNext) {
  TempDir dir;
  const auto path = dir / "prefs.json";
  UserDefaults one(path);
  UserDefaults two(path);
  ASSERT_TRUE(one.setString("one", "1"));
  ASSERT_TRUE(two.setString("two", "2"));
  EXPECT_EQ(two.stringForKey("one"), "1");  // read back with its own write
  ASSERT_TRUE(one.setString("again", "3"));
  EXPECT_EQ(one.stringForKey("two"), "2");
  EXPECT_EQ(UserDefaults(path).dictionaryRepresentation(),
            Value({{"one", "1"}, {"two", "2"}, {"again", "3"}}));
}

TEST(UserDefaults, TypedReadersOfTheWrongTypeGiveTheirDefault) {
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
      {Value::binary({1}), false, 0, 0.0, std::nullopt},
      {Value{{"a", 1}}, false, 0, 0.0, std::nullopt},
      {Value::array({}), false, 0, 0.0, std::nullopt},
      {std::numeric_limits<std::uint64_t>::max(), true, std::numeric_limits<std::int64_t>::max(),
       1.8446744073709552e19, "18446744073709551615"},
      {-1e300, true, std::numeric_limits<std::int64_t>::min(), -1e300, "-1e+300"},
      {9.3e18, true, std::numeric_limits<std::int64_t>::max(), 9.3e18, "9.3e+18"},
      {"-99999999999999999999999", true, std::numeric_limits<std::int64_t>::min(), -1e23,
       "-99999999999999999999999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.dump());
    ASSERT_TRUE(defaults.setObject("k", c.stored));
    EXPECT_EQ(defaults.boolForKey("k"), c.asBool);
    EXPECT_EQ(defaults.integerForKey("k"), c.asInteger);
    EXPECT_EQ(defaults.doubleForKey("k"), c.asDouble);
    EXPECT_EQ(defaults.stringForKey("k"), c.asString);
    EXPECT_EQ(defaults.dataForKey("k").has_value(), c.stored.is_binary());
    EXPECT_EQ(defaults.arrayForKey("k").has_value(), c.stored.is_array());
    EXPECT_EQ(defaults.dictionaryForKey("k").has_value(), c.stored.is_object());
  }
}

// Another process holds the file's lock and does not let go: a setter gives up once the clock has
// passed the lock's wait and says so; what it had acknowledged before stays on disk, and once the
// lock is free the store writes again.
TEST(UserDefaults, ASetterGivesUpOnALockHeldElsewhereAndLosesNothingAcknowledged) {
  TempDir dir;
  const auto path = dir / "prefs.json";
  testsupport::ManualTime time;
  UserDefaults defaults(path);
  ASSERT_TRUE(defaults.setString("kept", "before"));
  int locked[2], release[2];
  ASSERT_EQ(::pipe(locked), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int fd = ::open(UserDefaults::lockPath(path).c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(2);
    char byte = 'L';
    if (::write(locked[1], &byte, 1) != 1) ::_exit(3);
    if (::read(release[0], &byte, 1) != 1) ::_exit(4);
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(locked[0], &byte, 1), 1);

  kit::BusyStores::resetForTesting();
  std::atomic<int> answer{-1};
  std::thread writer([&] { answer = defaults.setString("refused", "x") ? 1 : 0; });
  // Time passes on the app's clock; the setter must come back on its own well before the holder
  // would let go. (A bounded number of rounds: a setter that waits for ever leaves the loop too.)
  for (int round = 0; round < 4000 && answer < 0; ++round) {
    time.clock().advance(std::chrono::milliseconds(250));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const int whileHeld = answer;
  // Once a wait has run out, a setter of any store on the file fails at once while it is held.
  writer.join();
  EXPECT_FALSE(UserDefaults(path).setString("refused too", "y"));
  EXPECT_FALSE(defaults.setString("refused", "z"));
  EXPECT_EQ(kit::BusyStores::waitsRunOut(), 1) << "a setter waited again";
  ASSERT_EQ(::write(release[1], "R", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  for (int fd : {locked[0], locked[1], release[0], release[1]}) ::close(fd);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_EQ(whileHeld, 0) << "the setter did not give up while the lock was held";
  // What the setters were given while the file was held is kept in memory, the latest value of it,
  // and reaches the file with the next write (a store that went away takes its own with it).
  EXPECT_EQ(defaults.stringForKey("refused"), "z");
  EXPECT_EQ(UserDefaults(path).stringForKey("kept"), "before");
  EXPECT_FALSE(UserDefaults(path).objectForKey("refused"));
  ASSERT_TRUE(defaults.setString("after", "1"));
  EXPECT_EQ(UserDefaults(path).dictionaryRepresentation(),
            Value({{"kept", "before"}, {"refused", "z"}, {"after", "1"}}));
}

namespace {

// The threads of this process blocked in flock(2) now.
int threadsInFlock() {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream syscall(task.path() / "syscall");
    long number = -1;
    if (syscall >> number && number == SYS_flock) ++count;
  }
  return count;
}

}  // namespace

// A worker's setter that waits for a lock held elsewhere holds nothing the main thread needs: reads
// there answer at once (the worker's value among them, kept in memory), and a setter there waits no
// longer than the main thread's bound, keeping its value too; both are written once the lock is let
// go. No thread is left waiting in the kernel for the lock.
TEST(UserDefaults, TheMainThreadDoesNotWaitForAWorkerWaitingOnAHeldLock) {
  TempDir dir;
  const auto path = dir / "prefs.json";
  testsupport::ManualTime time;  // the main thread is this one; the clock stands still
  UserDefaults defaults(path);
  ASSERT_TRUE(defaults.setString("k", "before"));
  kit::BusyStores::resetForTesting(std::chrono::milliseconds(50));
  testsupport::LockHolder holder(UserDefaults::lockPath(path), testsupport::LockHolder::Kind::flock);
  std::atomic<int> answer{-1};
  // Its wait would end after kLockWaitSeconds of real time: the lock is let go well before.
  std::thread worker([&] { answer = defaults.setString("k", "after") ? 1 : 0; });
  bool seen = false;
  for (long round = 0; round < 10'000'000 && !seen && answer < 0; ++round) {
    seen = defaults.stringForKey("k") == "after";
    if (!seen) std::this_thread::yield();
  }
  EXPECT_TRUE(seen) << "the worker's value was not read back";
  EXPECT_EQ(answer, -1) << "a read on the main thread waited for the worker's setter";
  EXPECT_FALSE(defaults.setString("main", "m")) << "the file is held";
  EXPECT_EQ(answer, -1) << "the main thread's setter waited as long as the worker's";
  EXPECT_EQ(defaults.stringForKey("main"), "m");
  EXPECT_EQ(kit::BusyStores::waitsRunOut(), 1);
  EXPECT_EQ(threadsInFlock(), 0) << "a thread waits in the kernel for the lock";
  EXPECT_TRUE(holder.release());
  worker.join();
  EXPECT_EQ(answer, 1) << "the worker's setter got the lock once it was let go";
  EXPECT_EQ(UserDefaults(path).dictionaryRepresentation(), Value({{"k", "after"}, {"main", "m"}}));
  kit::BusyStores::resetForTesting();
}

// Changes made while another process holds the file (setters, removals, updates) are kept in memory
// and read back at once, none waiting after the first wait ran out; synchronize() says they are not
// on disk. Once the file frees, the store writes them itself at its next try, in order.
TEST(UserDefaults, ChangesMadeWhileTheFileIsBusyAreKeptAndWrittenOnceItFrees) {
  TempDir dir;
  const auto path = dir / "prefs.json";
  testsupport::ManualTime time;
  kit::BusyStores::resetForTesting(std::chrono::milliseconds(50));
  UserDefaults defaults(path);
  ASSERT_TRUE(defaults.setString("kept", "before"));
  ASSERT_TRUE(defaults.setString("doomed", "x"));
  const Value onDisk = {{"kept", "before"}, {"doomed", "x"}};
  const Value changed = {{"kept", "changed"}, {"set", "while busy"}, {"counted", 2}};
  {
    testsupport::LockHolder holder(UserDefaults::lockPath(path), testsupport::LockHolder::Kind::flock);
    EXPECT_FALSE(defaults.setString("set", "while busy"));
    EXPECT_EQ(threadsInFlock(), 0) << "a thread waits in the kernel for the lock";
    EXPECT_FALSE(defaults.setString("kept", "changed"));
    defaults.removeObjectForKey("doomed");
    EXPECT_FALSE(defaults.update([](Value& values) { values["counted"] = 1; }));
    EXPECT_FALSE(
        defaults.update([](Value& values) { values["counted"] = values["counted"].get<int>() + 1; }));
    EXPECT_EQ(kit::BusyStores::waitsRunOut(), 1) << "a change waited again";
    EXPECT_EQ(defaults.dictionaryRepresentation(), changed);
    EXPECT_FALSE(defaults.synchronize()) << "nothing could be written";
    EXPECT_EQ(UserDefaults(path).dictionaryRepresentation(), onDisk);
    // While the file stays held, the store's tries come to nothing, and wait for nothing.
    for (int i = 0; i < 3; ++i) {
      time.clock().advance(std::chrono::seconds(UserDefaults::kRetrySeconds));
      ASSERT_TRUE(kit::RunLoop::main().runUntil([] { return kit::globalQueueTaskCount() == 0; }));
    }
    EXPECT_EQ(UserDefaults(path).dictionaryRepresentation(), onDisk);
    EXPECT_EQ(kit::BusyStores::waitsRunOut(), 1);
    EXPECT_TRUE(holder.release());
  }
  time.clock().advance(std::chrono::seconds(UserDefaults::kRetrySeconds));
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] {
    return UserDefaults(path).dictionaryRepresentation() == changed;
  })) << UserDefaults(path).dictionaryRepresentation().dump();
  EXPECT_TRUE(defaults.synchronize());
  EXPECT_EQ(defaults.dictionaryRepresentation(), changed);
  kit::BusyStores::resetForTesting();
}

// A large value lives in a file of its own: a later setter of another key writes a file of small
// size, whatever the large one's size, and the large value still reads back after a restart, from
// another store on the file and once replaced; its file goes with it.
TEST_F(StandardDefaults, ALargeValueStaysOutOfTheFileOtherSettersWrite) {
  kit::Bytes big(3 * 1024 * 1024);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
  const std::string longText(100 * 1024, 'x');
  ASSERT_TRUE(UserDefaults::standard().setData("picture", big));
  ASSERT_TRUE(UserDefaults::standard().setString("$note", longText));
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(UserDefaults::standard().setInteger("counter", i));
  EXPECT_LT(std::filesystem::file_size(file()), 2048u) << "a setter wrote the large values again";

  restart();
  EXPECT_EQ(UserDefaults::standard().dataForKey("picture"), big);
  EXPECT_EQ(UserDefaults::standard().stringForKey("$note"), longText);
  EXPECT_EQ(UserDefaults::standard().integerForKey("counter"), 19);
  UserDefaults other(file());
  EXPECT_EQ(other.dataForKey("picture"), big);
  ASSERT_TRUE(other.setString("from-other", "1"));
  ASSERT_TRUE(UserDefaults::standard().setString("$note", "short now"));
  EXPECT_EQ(UserDefaults::standard().stringForKey("from-other"), "1");
  EXPECT_EQ(UserDefaults::standard().dataForKey("picture"), big);
  UserDefaults::standard().removeObjectForKey("picture");
  ASSERT_TRUE(other.setString("again", "2"));
  EXPECT_FALSE(other.objectForKey("picture")) << "another store sees the removal at its next write";
  EXPECT_EQ(other.stringForKey("$note"), "short now");

  // No value file is left behind for values that are gone.
  const auto folder = std::filesystem::path(file().string() + ".values");
  std::size_t left = 0;
  if (std::filesystem::exists(folder))
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++left;
  EXPECT_EQ(left, 0u);
  restart();
  EXPECT_EQ(UserDefaults::standard().dictionaryRepresentation(),
            Value({{"$note", "short now"}, {"counter", 19}, {"from-other", "1"}, {"again", "2"}}));
}

namespace {

// The one value file a store on `path` keeps for its large value.
std::filesystem::path onlyValueFile(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(path.string() + ".values"))
    files.push_back(entry);
  EXPECT_EQ(files.size(), 1u);
  return files.empty() ? std::filesystem::path() : files.front();
}

// The hexadecimal SHA-256 of a text: the name the store gives the value file holding it.
std::string sha256Hex(const std::string& text) {
  unsigned char digest[32];
  mbedtls_sha256_ret(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, 0);
  std::string out;
  for (unsigned char byte : digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0f];
  }
  return out;
}

}  // namespace

// A large value's file is read only when it is the file the store wrote: a regular file, no link
// followed, in the store's own folder (not one a link leads to), within the cap, holding the text its
// name is the hash of. Whatever else stands there reads as a missing key (as if never set), and the
// load ends however the file was swapped; a later setter of the key writes its file again (where the
// folder is the store's).
TEST(UserDefaults, AValueFileSwappedBehindTheStoreReadsAsMissing) {
  const std::string large(40 * 1024, 'v');
  struct Case {
    std::string name;
    std::function<void(const std::filesystem::path& valueFile, const std::filesystem::path& outside)> swap;
    bool writtenAgain = true;
  };
  const Case cases[] = {
      {"removed", [](const auto& file, const auto&) { std::filesystem::remove(file); }},
      {"other content",
       [](const auto& file, const auto&) {
         std::filesystem::remove(file);
         writeText(file, "\"" + std::string(40 * 1024, 'w') + "\"");
       }},
      {"link to a copy elsewhere",
       [](const auto& file, const auto& outside) {
         std::filesystem::copy_file(file, outside / "copy");
         std::filesystem::remove(file);
         std::filesystem::create_symlink(outside / "copy", file);
       }},
      {"link to an endless device",
       [](const auto& file, const auto&) {
         std::filesystem::remove(file);
         std::filesystem::create_symlink("/dev/zero", file);
       }},
      {"FIFO",
       [](const auto& file, const auto&) {
         std::filesystem::remove(file);
         ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
       }},
      // The folder itself moved elsewhere and a link left in its place: the file behind it is the
      // very one written, and still is not read (nor is anything written through the link).
      {"value folder replaced by a link to it",
       [](const auto& file, const auto& outside) {
         const auto folder = file.parent_path();
         std::filesystem::rename(folder, outside / "values");
         std::filesystem::create_symlink(outside / "values", folder);
       },
       false},
      // A file named by the hash of what it holds, the store's entry naming it, but past the cap.
      {"hash-named value file over the cap",
       [](const auto& file, const auto&) {
         const std::string text = "\"" + std::string(UserDefaults::kMaxFileBytes - 1, 'w') + "\"";
         const std::string name = sha256Hex(text);
         writeText(file.parent_path() / name, text);
         const std::string folder = file.parent_path().string();
         const std::filesystem::path store = folder.substr(0, folder.size() - std::string(".values").size());
         std::string entries = kit::readFile(store).value_or("");
         const auto at = entries.find(file.filename().string());
         ASSERT_NE(at, std::string::npos);
         entries.replace(at, name.size(), name);
         writeText(store, entries);
         std::filesystem::remove(file);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir, outside;
    const auto path = dir / "prefs.json";
    ASSERT_TRUE(UserDefaults(path).setString("large", large));
    ASSERT_TRUE(UserDefaults(path).setString("small", "kept"));
    c.swap(onlyValueFile(path), outside.path());

    UserDefaults reopened(path);
    EXPECT_FALSE(reopened.objectForKey("large"));
    EXPECT_EQ(reopened.stringForKey("large"), std::nullopt);
    EXPECT_EQ(reopened.stringForKey("small"), "kept");
    EXPECT_EQ(reopened.setString("large", large), c.writtenAgain);
    if (c.writtenAgain) {
      EXPECT_EQ(UserDefaults(path).stringForKey("large"), large) << "written again";
    } else {
      EXPECT_FALSE(UserDefaults(path).objectForKey("large"));
    }
  }
}

// A FIFO in place of the store's own file: the load ends, with nothing read, and a setter replaces
// it with the store's file.
TEST(UserDefaults, AFifoInPlaceOfTheFileNeitherBlocksTheLoadNorIsWrittenThrough) {
  TempDir dir;
  const auto path = dir / "prefs.json";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  UserDefaults defaults(path);
  EXPECT_EQ(defaults.dictionaryRepresentation(), Value::object());
  ASSERT_TRUE(defaults.setString("k", "v"));
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
  EXPECT_EQ(UserDefaults(path).stringForKey("k"), "v");
}

// The value folder replaced by a link to another folder: nothing is written there and nothing of it
// is removed, however its files are named; a large value cannot be kept meanwhile, small ones can.
TEST(UserDefaults, AValueFolderThatIsALinkIsNeitherWrittenNorCleaned) {
  TempDir dir, outside;
  const auto path = dir / "prefs.json";
  const std::string victim(64, 'a');
  writeText(outside / victim, "someone else's");
  std::filesystem::create_symlink(outside.path(), path.string() + ".values");

  UserDefaults defaults(path);
  EXPECT_FALSE(defaults.setString("large", std::string(40 * 1024, 'v')));
  EXPECT_TRUE(defaults.setString("small", "kept"));
  defaults.removeObjectForKey("small");
  std::vector<std::string> there;
  for (const auto& entry : std::filesystem::directory_iterator(outside.path()))
    there.push_back(entry.path().filename().string());
  EXPECT_EQ(there, std::vector<std::string>{victim});
  EXPECT_FALSE(UserDefaults(path).objectForKey("large"));
}

// A writer killed between writing a value's temporary file and renaming it leaves the temporary
// file behind; the next store to open the file removes it (and never one of a live writer).
TEST(UserDefaults, TemporaryValueFilesOfADeadWriterAreCleanedAtOpening) {
  TempDir dir;
  const auto path = dir / "prefs.json";
  ASSERT_TRUE(UserDefaults(path).setString("large", std::string(40 * 1024, 'v')));
  const pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  const auto folder = std::filesystem::path(path.string() + ".values");
  const std::string name(64, 'b');
  const auto left = folder / (name + ".tmp-" + std::to_string(dead) + "-1-AbCdEf");
  const auto live = folder / (name + ".tmp-" + std::to_string(::getpid()) + "-1-AbCdEf");
  writeText(left, "half");
  writeText(live, "in progress");
  // Files of the same look that are not the store's stay, whoever wrote them.
  const std::vector<std::filesystem::path> others = {
      folder / "notes.tmp-999999-x", folder / "photo.tmp-abcdef",
      folder / ("notes.tmp-" + std::to_string(dead) + "-1-AbCdEf"),
      folder / (name + ".tmp-" + std::to_string(dead) + "-x")};
  for (const auto& other : others) writeText(other, "someone else's");

  UserDefaults reopened(path);
  EXPECT_FALSE(std::filesystem::exists(left));
  EXPECT_TRUE(std::filesystem::exists(live));
  for (const auto& other : others) EXPECT_TRUE(std::filesystem::exists(other)) << other;
  EXPECT_EQ(reopened.stringForKey("large"), std::string(40 * 1024, 'v'));
}

namespace {

// The bytes this process has read through read(2) and its kin so far.
std::uint64_t bytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string field;
  std::uint64_t count = 0;
  while (io >> field >> count) {
    if (field == "rchar:") return count;
  }
  ADD_FAILURE() << "no read count in /proc/self/io";
  return 0;
}

// A file of `size` bytes of zeros, written as a hole: a planted file that costs no disk.
void plantZeros(const std::filesystem::path& path, std::uint64_t size) {
  writeText(path, "");
  std::filesystem::resize_file(path, size);
}

// A store's file holding "small" and `keys` entries that name value files: the first of `names` one
// each, the others the first again. Answers the entries as written.
Value writeStoreNaming(const std::filesystem::path& path, int keys, const std::vector<std::string>& names) {
  Value entries = {{"small", "kept"}};
  for (int k = 0; k < keys; ++k) {
    entries["k" + std::to_string(100 + k)] = {{"$file", names[k < static_cast<int>(names.size()) ? k : 0]}};
  }
  writeText(path, entries.dump());
  return entries;
}

// Every entry of `entries` but "small" is on disk as written, named as before.
void expectOnDiskButSmall(const std::filesystem::path& path, const Value& entries) {
  const Value onDisk = Value::parse(*kit::readFile(path));
  for (const auto& [key, entry] : entries.items()) {
    if (key != "small") {
      EXPECT_EQ(onDisk.value(key, Value()), entry) << key;
    }
  }
}

}  // namespace

// A store's file whose keys name large value files, many keys one file, many files in all: opening
// it reads each file once at most and no more bytes of them in all than kMaxLoadBytes, the keys a
// value would take past that bound read as missing, and a later write reads none of them again.
TEST(UserDefaults, OpeningReadsEachValueFileOnceAndAtMostTheLoadsBound) {
  constexpr std::uint64_t kBound = UserDefaults::kMaxLoadBytes;
  constexpr std::uint64_t kMiB = 1024 * 1024;
  struct Case {
    const char* name;
    int keys;               // entries of the store's file, the first `files` naming one file each
    int files;              // the others name the first file again
    std::uint64_t size;     // of each file
    bool valid;             // each holds the text its name is the hash of (or zeros)
    std::uint64_t maxRead;  // of value files, at opening
    int readable;           // keys that read their value
  };
  const std::uint64_t validSize = 4 * kMiB + 2;  // a quoted text of 4 MiB
  const Case cases[] = {
      {"fifty keys naming one valid file", 50, 1, validSize, true, validSize,
       static_cast<int>(kBound / validSize)},
      {"fifty keys naming one file of the wrong text", 50, 1, 20 * kMiB, false, 20 * kMiB, 0},
      {"ten files past the bound in all", 10, 10, 20 * kMiB, false, kBound, 0},
      {"one file over the bound", 5, 1, kBound + 1, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto path = dir / "prefs.json";
    const auto folder = std::filesystem::path(path.string() + ".values");
    std::vector<std::string> names;
    for (int f = 0; f < c.files; ++f) {
      if (c.valid) {
        const std::string text = "\"" + std::string(c.size - 2, static_cast<char>('a' + f)) + "\"";
        names.push_back(sha256Hex(text));
        writeText(folder / names.back(), text);
      } else {
        names.push_back(std::string(63, 'a') + "0123456789"[f]);
        plantZeros(folder / names.back(), c.size);
      }
    }
    const Value entries = writeStoreNaming(path, c.keys, names);
    const std::uint64_t storeFile = std::filesystem::file_size(path);
    constexpr std::uint64_t kSlack = 256 * 1024;  // the folder listings and the like

    const std::uint64_t before = bytesReadSoFar();
    UserDefaults defaults(path);
    const std::uint64_t read = bytesReadSoFar() - before;
    EXPECT_LE(read, c.maxRead + storeFile + kSlack);
    EXPECT_EQ(defaults.stringForKey("small"), "kept");
    int readable = 0;
    for (int k = 0; k < c.keys; ++k) {
      if (const auto value = defaults.stringForKey("k" + std::to_string(100 + k))) {
        EXPECT_EQ(value->size(), c.size - 2);
        ++readable;
      }
    }
    EXPECT_EQ(readable, c.readable);

    // A write reads the store's file again, and no value file: none it changes, none it read before.
    const std::uint64_t beforeWrite = bytesReadSoFar();
    ASSERT_TRUE(defaults.setString("small", "changed"));
    EXPECT_LE(bytesReadSoFar() - beforeWrite, 2 * storeFile + kSlack);
    // What was refused is still on disk, named as before.
    expectOnDiskButSmall(path, entries);
  }
}

namespace {

// Runs `work` in a process of its own; true when it answered true there.
bool inAnotherProcess(const std::function<bool()>& work) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) ::_exit(work() ? 0 : 1);
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

namespace {

// [0,{},{},…] with `items` dictionaries: a value whose text is small beside what it holds in memory.
std::string wideList(std::size_t items, int first = 0) {
  std::string text = "[" + std::to_string(first);
  text.reserve(items * 3 + 16);
  for (std::size_t i = 0; i < items; ++i) text += ",{}";
  return text + "]";
}

// The bytes this process holds allocated now.
std::uint64_t allocatedNow() {
#ifdef KESTROVA_TESTS_UNDER_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// What the process allocated since `before`, signed: another thread freeing memory meanwhile makes it
// smaller, even below zero, and an unsigned difference would wrap to a huge count.
std::int64_t allocatedSince(std::uint64_t before) {
  return static_cast<std::int64_t>(allocatedNow()) - static_cast<std::int64_t>(before);
}

}  // namespace

// One key of the store's file holding a list of a great many small dictionaries: the store loads it,
// and a write reads it again, in one pass over the text each time. The list is long enough that a
// reading doing work for each dictionary in proportion to the list's length would need many times
// the processor time allowed here, while one pass needs a small part of it (a few seconds in a
// sanitized debug build): the check neither passes by luck nor fails on a slow or busy machine.
TEST(UserDefaults, AWideValueInTheFileIsReadInOnePass) {
  constexpr std::size_t kItems = 400'000;  // 1.2 MB of text
  constexpr rlim_t kProcessorSeconds = 120;
  TempDir dir;
  const auto path = dir / "prefs.json";
  writeText(path, "{\"small\": \"kept\", \"wide\": " + wideList(kItems) + "}");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{kProcessorSeconds, kProcessorSeconds + 10};  // SIGXCPU at the first
    if (::setrlimit(RLIMIT_CPU, &limit) != 0) ::_exit(2);
    const auto holdsAll = [](const UserDefaults& defaults, const char* small) {
      const auto wide = defaults.arrayForKey("wide");
      return wide && wide->size() == kItems + 1 && wide->back() == Value::object() &&
             defaults.stringForKey("small") == small;
    };
    UserDefaults defaults(path);
    if (!holdsAll(defaults, "kept")) ::_exit(3);
    if (!defaults.setString("small", "changed") || !holdsAll(defaults, "changed")) ::_exit(4);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
      << "the load and the write took more than " << kProcessorSeconds << " s of processor time";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: the load, 4: the write";
}

// Value files whose values take far more memory than their text, named by many keys, or many of
// them: opening the store builds each file's value once at most, shares it among the keys naming it,
// and hands out no more than kMaxLoadBytes of values in all, each key's counted at what its value
// takes in memory; a key past that reads as missing, and a write keeps its entry in the file.
TEST(UserDefaults, OpeningBuildsNoMoreThanTheLoadsBoundAndSharesAValueReadOnce) {
  constexpr std::uint64_t kBound = UserDefaults::kMaxLoadBytes;
  constexpr std::uint64_t kMiB = 1024 * 1024;
  struct Case {
    const char* name;
    int keys;                              // of the store's file, the first `files` naming one file each
    int files;                             // the others name the first file again
    std::function<std::string(int)> text;  // of each value file
    int minReadable, maxReadable;          // keys that read their value
    std::uint64_t maxHeld;                 // what the open store holds in memory
  };
  const auto wide = [](std::uint64_t bytes) { return [bytes](int f) { return wideList(bytes / 3, f); }; };
  constexpr std::uint64_t kTextSize = 4 * kMiB;
  const auto text = [](int f) { return "\"" + std::string(kTextSize, static_cast<char>('a' + f)) + "\""; };
  const Case cases[] = {
      // Each a copy of its own, the fifty would take gigabytes; counted by their text, all would be read.
      {"fifty keys naming one wide list of 1 MiB", 50, 1, wide(kMiB), 1, 49, kBound + 8 * kMiB},
      {"one wide list of 60 MiB", 1, 1, wide(60 * kMiB), 0, 0, 8 * kMiB},
      {"ten wide lists of 6 MB", 10, 10, wide(6'000'000), 0, 0, 8 * kMiB},
      // Read by fifteen keys of the fifty: held once.
      {"fifty keys naming one text of 4 MiB", 50, 1, text, static_cast<int>(kBound / (kTextSize + 2)),
       static_cast<int>(kBound / (kTextSize + 2)), 2 * kTextSize + 8 * kMiB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto path = dir / "prefs.json";
    const auto folder = std::filesystem::path(path.string() + ".values");
    std::vector<std::string> names;
    for (int f = 0; f < c.files; ++f) {
      const std::string content = c.text(f);
      names.push_back(sha256Hex(content));
      writeText(folder / names.back(), content);
    }
    const Value entries = writeStoreNaming(path, c.keys, names);

    const std::uint64_t before = allocatedNow();
    UserDefaults defaults(path);
    const std::int64_t held = allocatedSince(before);
    EXPECT_LE(held, static_cast<std::int64_t>(c.maxHeld));
    EXPECT_EQ(defaults.stringForKey("small"), "kept");
    int readable = 0;
    for (int k = 0; k < c.keys; ++k) {
      if (defaults.objectForKey("k" + std::to_string(100 + k))) ++readable;
    }
    EXPECT_GE(readable, c.minReadable);
    EXPECT_LE(readable, c.maxReadable);

    // What was past the bound is still on disk, named as before, after a write.
    ASSERT_TRUE(defaults.setString("small", "changed"));
    expectOnDiskButSmall(path, entries);
  }
}

// A store's own file whose entries build far more than their text: one key holding a wide list of
// small dictionaries, or a great many keys. Opening it builds no more than kMaxLoadBytes, what
// comes first in the file reading back and what is past the bound reading as missing, and the file
// stays on disk byte for byte: kept beside the store, where the next write does not reach it.
TEST(UserDefaults, OpeningBuildsNoMoreOfTheStoresOwnFileThanTheLoadsBound) {
  constexpr std::uint64_t kBound = UserDefaults::kMaxLoadBytes;
  constexpr std::uint64_t kMiB = 1024 * 1024;
  // Keys each holding a short list of empty dictionaries.
  const auto manyKeys = [](std::size_t keys) {
    std::string text;
    text.reserve(keys * 40);
    char member[64];
    for (std::size_t i = 0; i < keys; ++i) {
      std::snprintf(member, sizeof member, ", \"k%07zu\": [{},{},{},{},{},{},{},{}]", i);
      text += member;
    }
    return text;
  };
  struct Case {
    const char* name;
    std::string members;  // after "small"
    const char* last;     // the last key of the file
  };
  const Case cases[] = {
      {"one key holding a wide list of 6 MB", ", \"wide\": " + wideList(2'000'000), "wide"},
      {"150000 keys", manyKeys(150'000), "k0149999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto path = dir / "prefs.json";
    const std::string text = "{\"small\": \"kept\"" + c.members + "}";
    writeText(path, text);

    const std::uint64_t before = allocatedNow();
    auto defaults = std::make_unique<UserDefaults>(path);
    EXPECT_LE(allocatedSince(before), static_cast<std::int64_t>(kBound + 8 * kMiB));
    EXPECT_EQ(defaults->stringForKey("small"), "kept");
    EXPECT_FALSE(defaults->objectForKey(c.last));
    EXPECT_EQ(kit::readFile(path), text);

    ASSERT_TRUE(defaults->setString("small", "changed"));
    defaults.reset();
    EXPECT_EQ(UserDefaults(path).stringForKey("small"), "changed");
    const auto aside = keptAside(path);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(kit::readFile(aside[0]) == text) << "the file is not kept whole";
  }
}

// A change kept while a third process holds the file, of a key nobody else changes, is written once
// the file frees, however many other keys another writer removed in the meantime (the notes of the
// oldest removals go).
TEST(UserDefaults, AKeptChangeOutlivesAnotherWritersManyRemovals) {
  struct Case {
    const char* name;
    bool keyThereBefore;
    int removals;  // by another process, in one update
  };
  const Case cases[] = {
      {"a new key, 300 removals", false, 300},
      {"a new key, 2000 removals", false, 2000},
      {"a key there before, 300 removals", true, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto path = dir / "prefs.json";
    testsupport::ManualTime time;
    kit::BusyStores::resetForTesting(std::chrono::milliseconds(50));
    UserDefaults one(path);
    ASSERT_TRUE(one.update([&](Value& values) {
      for (int i = 0; i < c.removals; ++i) values["r" + std::to_string(i)] = i;
      values["j"] = "j";
      if (c.keyThereBefore) values["k"] = "old";
    }));
    {
      testsupport::LockHolder holder(UserDefaults::lockPath(path), testsupport::LockHolder::Kind::flock);
      EXPECT_FALSE(one.setString("k", "new")) << "written while the file was held";
      EXPECT_TRUE(holder.release());
    }
    ASSERT_TRUE(inAnotherProcess([&] {
      UserDefaults other(path);
      return other.update([&](Value& values) {
        for (int i = 0; i < c.removals; ++i) values.erase("r" + std::to_string(i));
      });
    }));
    EXPECT_TRUE(one.synchronize());
    const Value expected = {{"j", "j"}, {"k", "new"}};
    EXPECT_EQ(UserDefaults(path).dictionaryRepresentation(), expected);
    EXPECT_EQ(one.dictionaryRepresentation(), expected);
    kit::BusyStores::resetForTesting();
  }
}

// A change kept while a third process holds the file is written only over what the file held when
// it was made: when another process changed that key meanwhile, the later change stands, and the
// store that kept the older one reads the later one. A change of the key the store had not seen
// before its own was made is older than its own, and its own stands.
TEST(UserDefaults, AKeptChangeDoesNotOverwriteALaterChangeOfAnotherProcess) {
  struct Case {
    const char* name;
    std::function<bool(UserDefaults&)> otherBefore;  // before the file is held, unseen by `one`
    std::function<void(UserDefaults&)> kept;         // by `one`, while the file is held
    std::function<bool(UserDefaults&)> otherAfter;   // once the file is free, before `one` retries
    Value expected;
  };
  const auto none = [](UserDefaults&) { return true; };
  const auto setOld = [](UserDefaults& d) { d.setString("k", "old"); };
  const auto setNew = [](UserDefaults& d) { return d.setString("k", "new"); };
  const Case cases[] = {
      {"another process sets the key later", none, setOld, setNew, {{"k", "new"}, {"j", "j"}}},
      {"another process removes the key later",
       none,
       setOld,
       [](UserDefaults& d) {
         d.removeObjectForKey("k");
         return d.synchronize();
       },
       {{"j", "j"}}},
      {"a kept removal, and another process sets the key later",
       none,
       [](UserDefaults& d) { d.removeObjectForKey("k"); },
       setNew,
       {{"k", "new"}, {"j", "j"}}},
      {"another process set the key earlier",
       [](UserDefaults& d) { return d.setString("k", "mid"); },
       setOld,
       none,
       {{"k", "old"}, {"j", "j"}}},
      {"another process sets another key later",
       none,
       setOld,
       [](UserDefaults& d) { return d.setString("j", "other"); },
       {{"k", "old"}, {"j", "other"}}},
      // Later changes that leave the key as the kept change found it are later all the same.
      {"another process sets the key and sets it back later",
       none,
       setOld,
       [](UserDefaults& d) { return d.setString("k", "new") && d.setString("k", "before"); },
       {{"k", "before"}, {"j", "j"}}},
      {"a kept removal, and another process removes the key and sets it back later",
       none,
       [](UserDefaults& d) { d.removeObjectForKey("k"); },
       [](UserDefaults& d) {
         d.removeObjectForKey("k");
         return d.synchronize() && d.setString("k", "before");
       },
       {{"k", "before"}, {"j", "j"}}},
      {"a key missing when kept, and another process sets it and removes it later",
       [](UserDefaults& d) {
         d.removeObjectForKey("k");
         return d.synchronize();
       },
       setOld,
       [](UserDefaults& d) {
         if (!d.setString("k", "new")) return false;
         d.removeObjectForKey("k");
         return d.synchronize();
       },
       {{"j", "j"}}},
  };
  // From a file the store wrote, and from one an older store wrote, which counts no writes.
  std::vector<std::pair<const Case*, bool>> runs;
  for (const bool olderFile : {false, true}) {
    for (const auto& c : cases) runs.emplace_back(&c, olderFile);
  }
  for (const auto& [run, olderFile] : runs) {
    const Case& c = *run;
    SCOPED_TRACE(std::string(c.name) + (olderFile ? ", from an older file" : ""));
    TempDir dir;
    const auto path = dir / "prefs.json";
    testsupport::ManualTime time;
    kit::BusyStores::resetForTesting(std::chrono::milliseconds(50));
    if (olderFile) writeText(path, R"({"k": "before", "j": "j"})");
    UserDefaults one(path);
    if (!olderFile) {
      ASSERT_TRUE(one.setString("k", "before"));
      ASSERT_TRUE(one.setString("j", "j"));
    }
    ASSERT_EQ(one.dictionaryRepresentation(), Value({{"k", "before"}, {"j", "j"}}));
    ASSERT_TRUE(inAnotherProcess([&] {
      UserDefaults other(path);
      return c.otherBefore(other);
    }));
    {
      testsupport::LockHolder holder(UserDefaults::lockPath(path), testsupport::LockHolder::Kind::flock);
      c.kept(one);
      EXPECT_FALSE(one.synchronize()) << "the change was written while the file was held";
      EXPECT_TRUE(holder.release());
    }
    ASSERT_TRUE(inAnotherProcess([&] {
      UserDefaults other(path);
      return c.otherAfter(other);
    }));
    // The store's own try, once the file has freed.
    time.clock().advance(std::chrono::seconds(UserDefaults::kRetrySeconds));
    ASSERT_TRUE(kit::RunLoop::main().runUntil([] { return kit::globalQueueTaskCount() == 0; }));
    EXPECT_EQ(UserDefaults(path).dictionaryRepresentation(), c.expected);
    EXPECT_EQ(one.dictionaryRepresentation(), c.expected);
    EXPECT_TRUE(one.synchronize()) << "something is left unwritten";
    // Its next write leaves the key as it stands.
    ASSERT_TRUE(one.setString("next", "1"));
    Value after = c.expected;
    after["next"] = "1";
    EXPECT_EQ(UserDefaults(path).dictionaryRepresentation(), after);
    kit::BusyStores::resetForTesting();
  }
}

// A change kept while another thread's write of the same store holds the file is later than what that
// write puts there: it is written over it once the file frees, not taken for an older one.
TEST(UserDefaults, AChangeKeptBehindThisStoresOwnWriteIsWrittenOverIt) {
  TempDir dir;
  const auto path = dir / "prefs.json";
  testsupport::ManualTime time;
  kit::BusyStores::resetForTesting(std::chrono::milliseconds(50));
  UserDefaults defaults(path);
  ASSERT_TRUE(defaults.setString("k", "before"));
  int atCommit[2], goOn[2];
  ASSERT_EQ(::pipe(atCommit), 0);
  ASSERT_EQ(::pipe(goOn), 0);
  defaults.setCommitHookForTesting([&](const std::filesystem::path&) {
    char byte = 'C';
    return ::write(atCommit[1], &byte, 1) == 1 && ::read(goOn[0], &byte, 1) == 1;
  });
  std::atomic<int> first{-1};
  std::thread writer([&] { first = defaults.setString("k", "first") ? 1 : 0; });
  char byte = 0;
  ASSERT_EQ(::read(atCommit[0], &byte, 1), 1);  // the first write holds the file, not yet renamed
  defaults.setCommitHookForTesting(nullptr);
  EXPECT_FALSE(defaults.setString("k", "second")) << "written while the file was held";
  ASSERT_EQ(::write(goOn[1], "G", 1), 1);
  writer.join();
  for (int fd : {atCommit[0], atCommit[1], goOn[0], goOn[1]}) ::close(fd);
  EXPECT_EQ(first, 1);

  time.clock().advance(std::chrono::seconds(UserDefaults::kRetrySeconds));
  ASSERT_TRUE(kit::RunLoop::main().runUntil([] { return kit::globalQueueTaskCount() == 0; }));
  EXPECT_EQ(UserDefaults(path).stringForKey("k"), "second");
  EXPECT_EQ(defaults.stringForKey("k"), "second");
  EXPECT_TRUE(defaults.synchronize());
  kit::BusyStores::resetForTesting();
}

// A store's file one byte past the read bound is not read at all, and the next write replaces it:
// the file is first kept beside the store byte for byte, once, whether the store met it at its
// opening or another writer put it there since. (A file within the bound is kept so too: see above.)
TEST(UserDefaults, AFilePastTheReadBoundIsKeptAsideWholeBeforeAWriteReplacesIt) {
  for (const bool metAtOpening : {true, false}) {
    SCOPED_TRACE(metAtOpening ? "at the opening" : "written behind the back of an open store");
    TempDir dir;
    const auto path = dir / "prefs.json";
    const std::string head = R"({"a":"keep","z":")", tail = R"("})";
    const std::string text =
        head + std::string(UserDefaults::kMaxFileBytes + 1 - head.size() - tail.size(), 'x') + tail;
    if (metAtOpening) writeText(path, text);
    auto defaults = std::make_unique<UserDefaults>(path);
    if (!metAtOpening) writeText(path, text);
    EXPECT_FALSE(defaults->objectForKey("a"));

    ASSERT_TRUE(defaults->setInteger("c", 1));
    defaults.reset();
    EXPECT_EQ(UserDefaults(path).dictionaryRepresentation(), (Value{{"c", 1}}));
    const auto aside = keptAside(path);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(aside[0]), text.size());
    EXPECT_TRUE(kit::readFile(aside[0]) == text) << "the file is not kept whole";
    // Opened again while the file is still there, the store keeps no second copy.
    writeText(path, text);
    UserDefaults again(path);
    EXPECT_EQ(keptAside(path).size(), 1u);
  }
}

// A link or a folder where the lock file goes: no writer can take the lock, so writes go without it
// rather than fail (a set answers true and reads back, here and after a restart), the writers of one
// process still in turn (none loses another's key), and what stands there is left as it was.
TEST(UserDefaults, ALinkOrAFolderInTheLocksPlaceStopsNoWrite) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& lock, const std::filesystem::path& outside)> place;
    bool holdsAFile = false;
  };
  const Case cases[] = {
      {"a link to a lock file elsewhere",
       [](const auto& lock, const auto& outside) {
         writeText(outside / "other.lock", "");
         std::filesystem::create_symlink(outside / "other.lock", lock);
       }},
      {"a link to nothing",
       [](const auto& lock, const auto& outside) {
         std::filesystem::create_symlink(outside / "missing.lock", lock);
       }},
      {"an empty folder", [](const auto& lock, const auto&) { std::filesystem::create_directory(lock); }},
      {"a folder with a file in it",
       [](const auto& lock, const auto&) {
         std::filesystem::create_directory(lock);
         writeText(lock / "someone's", "kept");
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir, outside;
    const auto path = dir / "prefs.json";
    const auto lock = UserDefaults::lockPath(path);
    c.place(lock, outside.path());
    const auto placed = std::filesystem::symlink_status(lock).type();

    UserDefaults defaults(path), other(path);
    ASSERT_TRUE(defaults.setString("k", "v"));
    EXPECT_EQ(defaults.stringForKey("k"), "v");
    ASSERT_TRUE(defaults.update([](Value& values) { values["u"] = 2; }));
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
      writers.emplace_back([&, t] {
        for (int i = 0; i < 10; ++i)
          EXPECT_TRUE(
              (t % 2 ? other : defaults).setInteger("t" + std::to_string(t) + "-" + std::to_string(i), i));
      });
    }
    for (auto& writer : writers) writer.join();

    UserDefaults restarted(path);
    EXPECT_EQ(restarted.stringForKey("k"), "v");
    EXPECT_EQ(restarted.integerForKey("u"), 2);
    EXPECT_EQ(restarted.dictionaryRepresentation().size(), 42u);
    EXPECT_EQ(std::filesystem::symlink_status(lock).type(), placed) << "what stood there was replaced";
    EXPECT_FALSE(std::filesystem::exists(outside / "missing.lock")) << "the link was followed";
    if (c.holdsAFile) {
      EXPECT_EQ(kit::readFile(lock / "someone's"), std::optional<std::string>("kept"));
    }
  }
}
