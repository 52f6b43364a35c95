#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "PlatformTestSupport.h"
#include "kit/foundation/BusyStores.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/HttpRequest.h"
#include "platform/modules/statistics/VarnoMobStat.h"
#include "platform/modules/statistics/VarnoMobStatExceptionHandler.h"
#include "platform/modules/statistics/VarnoMobStatLogManager.h"
#include "support/AbandonedAnswer.h"
#include "support/LockHolder.h"

using orbitra::VarnoMobStat;
using orbitra::VarnoMobStatExceptionHandler;
using orbitra::VarnoMobStatLogManager;
using platformtest::PlatformWorld;
using sampleservice::Answer;

namespace {

void throwOverflow() { throw std::runtime_error("balance overflow"); }
void (*volatile thrower)() = throwOverflow;

// The exception leaves a noexcept frame, so it is never caught.
void throwUncaught() noexcept { thrower(); }

// The crashing child is this test program run afresh: a single-threaded process that installs the
// capture (unless told not to) and crashes before the test runner starts.
const bool crashChildRan = [] {
  const char* mode = std::getenv("ORBITRA_CRASH_CHILD");
  if (!mode) return false;
  alarm(30);  // a child that hangs instead of crashing ends with SIGALRM
  kit::AppFolders::configure(std::getenv("ORBITRA_CRASH_DATA_DIR"), "com.varno.finance");
  const std::string what = mode;
  // Ignored as the app starts, or at its default (the parent's ignoring is inherited otherwise).
  if (what.find("pipe") != std::string::npos)
    signal(SIGPIPE, what.find("ignorepipe") != std::string::npos ? SIG_IGN : SIG_DFL);
  if (what.find("nocapture") == std::string::npos)
    VarnoMobStatExceptionHandler::registerUncaughtExceptionHandler();
  if (what.find("segv") != std::string::npos) raise(SIGSEGV);
  if (what.find("ill") != std::string::npos) raise(SIGILL);
  if (what.find("throw") != std::string::npos) throwUncaught();
  if (what.find("pipe") != std::string::npos) {
    raise(SIGPIPE);  // a write to a socket its peer closed
    _exit(0);
  }
  if (what.find("normal") != std::string::npos) _exit(0);
  _exit(99);  // the crash did not end the process
}();

// Runs the child for `mode` over the data folder `dataDir`; returns its wait status.
int crashInChild(const std::string& mode, const std::filesystem::path& dataDir) {
  const std::string modeVariable = "ORBITRA_CRASH_CHILD=" + mode;
  const std::string dirVariable = "ORBITRA_CRASH_DATA_DIR=" + dataDir.string();
  std::vector<char*> environment;
  for (char** entry = environ; *entry; ++entry) environment.push_back(*entry);
  environment.push_back(const_cast<char*>(modeVariable.c_str()));
  environment.push_back(const_cast<char*>(dirVariable.c_str()));
  environment.push_back(nullptr);
  char program[] = "/proc/self/exe";
  char* arguments[] = {program, nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, program, nullptr, nullptr, arguments, environment.data()) != 0) return -1;
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

}  // namespace

TEST(CrashCapture, ASignalLeavesARecordThatTheNextStartUploads) {
  PlatformWorld world;
  ASSERT_TRUE(world.started());
  world.service().on("POST", "/app.gif", Answer{200, {}, ""});

  const int status = crashInChild("segv", world.dir().path());
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);

  // The next start: the engine's log manager takes the record in, and the upload carries it.
  auto engine = VarnoMobStat::defaultStat();
  const kit::Value crashes = engine->logManager()->currentLog()["ex"];
  ASSERT_EQ(crashes.size(), 1u);
  const std::string text = crashes[0]["c"];
  EXPECT_EQ(text.rfind("Hi \n使用app时发生了崩溃, 详细错误信息如下:\n\n\n详细错误信息:\n ( \n", 0), 0u)
      << text;
  EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 6);  // the stack, one entry a line
  EXPECT_EQ(text.substr(text.size() - 3), ") \n");
  EXPECT_NEAR(crashes[0]["t"].get<double>(), kit::SystemClock().timeIntervalSince1970() * 1000, 60000);

  engine->logManager()->syncSendAllLog();
  const auto requests = world.service().requests();
  ASSERT_EQ(requests.size(), 1u);
  const kit::Value body = PlatformWorld::inflateJSON(requests[0].body);
  EXPECT_EQ(body["ex"], crashes);
  EXPECT_TRUE(engine->logManager()->currentLog()["ex"].empty());
  EXPECT_TRUE(VarnoMobStatExceptionHandler::takePendingRecords().empty());
}

TEST(CrashCapture, AnUncaughtExceptionRecordsItsReasonAndStillEndsTheProcess) {
  PlatformWorld world;
  const int status = crashInChild("throw", world.dir().path());
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGABRT);

  const auto records = VarnoMobStatExceptionHandler::takePendingRecords();
  ASSERT_EQ(records.size(), 1u);
  const std::string text = records[0]["c"];
  EXPECT_NE(text.find("详细错误信息如下:\nbalance overflow\n\n详细错误信息:\n ( \n"), std::string::npos)
      << text;
  EXPECT_EQ(text.substr(text.size() - 3), ") \n");
}

TEST(CrashCapture, NoRecordWhenCaptureIsOffOrNothingCrashed) {
  PlatformWorld world;
  const int status = crashInChild("ill nocapture", world.dir().path());
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGILL);
  EXPECT_TRUE(VarnoMobStatExceptionHandler::takePendingRecords().empty());

  // Installed, then switched off before a crash: the earlier handling of the signals comes back
  // and no record file is left. An ignored SIGPIPE stays ignored throughout.
  struct sigaction ignore {};
  struct sigaction savedPipe {};
  struct sigaction savedBus {};
  struct sigaction segvBefore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &savedPipe);
  sigaction(SIGBUS, &ignore, &savedBus);
  sigaction(SIGSEGV, nullptr, &segvBefore);
  VarnoMobStatExceptionHandler::registerUncaughtExceptionHandler();
  EXPECT_TRUE(VarnoMobStatExceptionHandler::isRegistered());
  struct sigaction during {};
  sigaction(SIGBUS, nullptr, &during);
  EXPECT_NE(during.sa_handler, SIG_IGN);
  sigaction(SIGPIPE, nullptr, &during);
  EXPECT_EQ(during.sa_handler, SIG_IGN);
  VarnoMobStatExceptionHandler::unregisterUncaughtExceptionHandler();
  EXPECT_FALSE(VarnoMobStatExceptionHandler::isRegistered());
  struct sigaction after {};
  sigaction(SIGBUS, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
  sigaction(SIGPIPE, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
  sigaction(SIGSEGV, nullptr, &after);
  EXPECT_EQ(after.sa_handler, segvBefore.sa_handler);
  sigaction(SIGPIPE, &savedPipe, nullptr);
  sigaction(SIGBUS, &savedBus, nullptr);
  EXPECT_TRUE(VarnoMobStatExceptionHandler::takePendingRecords().empty());
  EXPECT_TRUE(std::filesystem::is_empty(VarnoMobStatExceptionHandler::crashFolder()));
}

// A closed connection is no crash: with SIGPIPE ignored, as the app runs, the process lives on;
// left at its default it ends the process as it would have, and neither way writes a record. A run
// that ends normally leaves no record file at all, not even an empty one.
TEST(CrashCapture, ABrokenPipeOrANormalEndLeavesNoRecord) {
  struct Case {
    const char* mode;
    bool lives;
    int signal;
  };
  const Case cases[] = {{"ignorepipe pipe", true, 0}, {"pipe", false, SIGPIPE}, {"normal", true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    PlatformWorld world;
    const int status = crashInChild(c.mode, world.dir().path());
    if (c.lives) {
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), 0);
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), c.signal);
    }
    std::error_code ec;
    EXPECT_TRUE(!std::filesystem::exists(VarnoMobStatExceptionHandler::crashFolder(), ec) ||
                std::filesystem::is_empty(VarnoMobStatExceptionHandler::crashFolder()));
    EXPECT_TRUE(VarnoMobStatExceptionHandler::takePendingRecords().empty());
  }
}

// Run only in a fresh process (the test below): the service and then the crash capture start as in
// the app; a client gives up on a held answer and on one being written. Ends with 0 when the
// process outlived the writes to the closed connections.
TEST(CrashCapture, DISABLED_AbandonedAnswerChild) {
  const char* dataDir = std::getenv("ORBITRA_ABANDONED_DATA_DIR");
  if (!dataDir) GTEST_SKIP();
  alarm(60);  // a child that hangs ends with SIGALRM
  kit::AppFolders::configure(dataDir, "com.varno.finance");
  sampleservice::SampleService service;
  service.on("GET", "/held", Answer{200, {}, std::string(16 << 20, 'x')});
  service.on("GET", "/big", Answer{200, {}, std::string(16 << 20, 'x')});
  if (!service.start()) _exit(3);
  VarnoMobStatExceptionHandler::registerUncaughtExceptionHandler();
  service.stall("GET", "/held");
  auto request = kit::HttpRequest::make(service.httpsBase() + "/held");
  request->setCAFile(service.caFile().string());
  std::thread client([&] { request->startSynchronous(); });
  if (!service.waitForRequest(1)) _exit(4);
  request->cancel();
  client.join();
  service.releaseStalled();
  if (!testsupport::abandonTlsAnswer(service.httpsPort(), "/big")) _exit(5);
  service.stop();
  _exit(0);
}

TEST(CrashCapture, AnAnswerGivenUpOnIsNoCrash) {
  PlatformWorld world;
  const pid_t child =
      platformtest::spawnChildTest("CrashCapture.DISABLED_AbandonedAnswerChild",
                                   {"ORBITRA_ABANDONED_DATA_DIR=" + world.dir().path().string()});
  ASSERT_GT(child, 0);
  const int status = platformtest::waitForChild(child);
  ASSERT_NE(status, -1);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(VarnoMobStatExceptionHandler::takePendingRecords().empty());
}

TEST(CrashCapture, CrashTextHasTheFixedFrame) {
  EXPECT_EQ(VarnoMobStatExceptionHandler::crashText("why", "a\nb\n"),
            "Hi \n使用app时发生了崩溃, 详细错误信息如下:\nwhy\n\n详细错误信息:\n ( \na\nb\n) \n");
}

// Run only in a fresh process (the test below): the app's statistics start while another process holds
// the statistics store past the main thread's wait; then the process ends, losing what it kept in memory.
TEST(CrashCapture, DISABLED_LaunchChild) {
  const char* dataDir = std::getenv("ORBITRA_LAUNCH_DATA_DIR");
  if (!dataDir) GTEST_SKIP();
  alarm(60);  // a child that hangs ends with SIGALRM
  kit::AppFolders::configure(dataDir, "com.varno.finance");
  kit::RunLoop::main().bindToCurrentThread();
  kit::BusyStores::resetForTesting(std::chrono::milliseconds(50));
  VarnoMobStatLogManager::sharedManager(nullptr);
  _exit(kit::BusyStores::waitsRunOut() > 0 ? 0 : 3);
}

// A crash record is taken up by a start that finds the statistics store held by another process, and
// that start ends before the store frees: the record is not lost. The next start finds it, and the
// one after that does not take it again.
TEST(CrashCapture, ARecordTakenUpWhileAnotherProcessHoldsTheStoreReachesTheLogOnce) {
  PlatformWorld world;
  const int crashed = crashInChild("segv", world.dir().path());
  ASSERT_TRUE(WIFSIGNALED(crashed)) << crashed;
  {
    std::filesystem::create_directories(VarnoMobStatLogManager::statisticsStorePath().parent_path());
    testsupport::LockHolder holder(kit::UserDefaults::lockPath(VarnoMobStatLogManager::statisticsStorePath()),
                                   testsupport::LockHolder::Kind::flock);
    const pid_t launch = platformtest::spawnChildTest(
        "CrashCapture.DISABLED_LaunchChild", {"ORBITRA_LAUNCH_DATA_DIR=" + world.dir().path().string()});
    EXPECT_TRUE(platformtest::endedWell(platformtest::waitForChild(launch)));
    EXPECT_TRUE(holder.release());
  }
  for (const char* start : {"the next start", "the start after it"}) {
    SCOPED_TRACE(start);
    VarnoMobStatLogManager::resetShared();
    const kit::Value crashes = VarnoMobStatLogManager::sharedManager(nullptr)->currentLog()["ex"];
    ASSERT_EQ(crashes.size(), 1u);
    EXPECT_EQ(crashes[0]["c"].get<std::string>().rfind("Hi \n", 0), 0u);
  }
  EXPECT_TRUE(std::filesystem::is_empty(VarnoMobStatExceptionHandler::crashFolder()));
}

// Run only in a fresh process (the test below): the app's statistics start, again each time a byte
// comes on the pipe ORBITRA_LAUNCHES_GO names ('q': the process ends), and a byte on the pipe
// ORBITRA_LAUNCHES_DONE says each start is over.
TEST(CrashCapture, DISABLED_RepeatedLaunchChild) {
  const char* dataDir = std::getenv("ORBITRA_LAUNCHES_DATA_DIR");
  const char* go = std::getenv("ORBITRA_LAUNCHES_GO");
  const char* done = std::getenv("ORBITRA_LAUNCHES_DONE");
  if (!dataDir || !go || !done) GTEST_SKIP();
  alarm(60);  // a child that hangs ends with SIGALRM
  kit::AppFolders::configure(dataDir, "com.varno.finance");
  const int goFd = std::atoi(go);
  const int doneFd = std::atoi(done);
  char byte = 0;
  while (::read(goFd, &byte, 1) == 1 && byte != 'q') {
    VarnoMobStatLogManager::sharedManager(nullptr);
    VarnoMobStatLogManager::resetShared();
    if (::write(doneFd, "d", 1) != 1) _exit(3);
  }
  _exit(byte == 'q' ? 0 : 4);
}

namespace {

// Processes that start the app's statistics when told to (CrashCapture.DISABLED_RepeatedLaunchChild),
// all at once.
class RepeatedLaunches {
 public:
  RepeatedLaunches(int count, const std::filesystem::path& dataDir) {
    if (::pipe(done_) != 0) return;
    for (int i = 0; i < count; ++i) {
      Launcher launcher;
      if (::pipe(launcher.go) != 0) return;
      launcher.pid = platformtest::spawnChildTest("CrashCapture.DISABLED_RepeatedLaunchChild",
                                                  {"ORBITRA_LAUNCHES_DATA_DIR=" + dataDir.string(),
                                                   "ORBITRA_LAUNCHES_GO=" + std::to_string(launcher.go[0]),
                                                   "ORBITRA_LAUNCHES_DONE=" + std::to_string(done_[1])});
      launchers_.push_back(launcher);
      if (launcher.pid <= 0) return;
    }
    started_ = true;
  }
  ~RepeatedLaunches() { end(); }

  bool started() const { return started_; }
  // Every process starts the app's statistics; true once all of them are done.
  bool launchAll() {
    for (const auto& launcher : launchers_) {
      if (::write(launcher.go[1], "g", 1) != 1) return false;
    }
    char byte = 0;
    for (std::size_t n = 0; n < launchers_.size(); ++n) {
      if (::read(done_[0], &byte, 1) != 1) return false;
    }
    return true;
  }
  // Ends the processes; true when each ended as planned.
  bool end() {
    bool well = true;
    for (auto& launcher : launchers_) {
      if (launcher.pid > 0) {
        well = ::write(launcher.go[1], "q", 1) == 1 && well;
        well = platformtest::endedWell(platformtest::waitForChild(launcher.pid)) && well;
      }
      ::close(launcher.go[0]);
      ::close(launcher.go[1]);
    }
    launchers_.clear();
    for (int& fd : done_) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
    return well;
  }

 private:
  struct Launcher {
    int go[2] = {-1, -1};
    pid_t pid = -1;
  };
  std::vector<Launcher> launchers_;
  int done_[2] = {-1, -1};
  bool started_ = false;
};

}  // namespace

// Two processes start at once over the same crash records, round after round: each record reaches the
// log once, whichever start takes it and whatever the other does meanwhile, and every file goes.
TEST(CrashCapture, TwoStartsAtOnceTakeEachRecordOnce) {
  PlatformWorld world;
  constexpr int kRounds = 20;
  constexpr int kRecords = 10;
  RepeatedLaunches launches(2, world.dir().path());
  ASSERT_TRUE(launches.started());
  const auto folder = VarnoMobStatExceptionHandler::crashFolder();
  const auto store = VarnoMobStatLogManager::statisticsStorePath();
  std::filesystem::create_directories(folder);
  auto reason = [](int round, int record) {
    return "round " + std::to_string(round) + " record " + std::to_string(record);
  };
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (int i = 0; i < kRecords; ++i) {
      char token[9];
      std::snprintf(token, sizeof token, "%08x", round * kRecords + i);
      std::ofstream(folder / ("crash-" + std::to_string(40000 + i) + "-" + token + ".crash"),
                    std::ios::binary)
          << "1425549600000\n"
          << VarnoMobStatExceptionHandler::crashText(reason(round, i), "frame\n");
    }
    ASSERT_TRUE(launches.launchAll());

    kit::UserDefaults log(store);
    const kit::Value crashes =
        log.dictionaryForKey(VarnoMobStatLogManager::kLogKey).value_or(kit::Value())["ex"];
    std::vector<long> timesTaken;
    for (int i = 0; i < kRecords; ++i) {
      const std::string text = VarnoMobStatExceptionHandler::crashText(reason(round, i), "frame\n");
      timesTaken.push_back(std::count_if(crashes.begin(), crashes.end(),
                                         [&](const kit::Value& crash) { return crash["c"] == text; }));
    }
    EXPECT_EQ(timesTaken, std::vector<long>(kRecords, 1)) << "how often each record was taken";
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    // What was taken goes, as an upload takes it: the next round's records are counted alone.
    ASSERT_TRUE(log.update(
        [](kit::Value& values) { values[VarnoMobStatLogManager::kLogKey]["ex"] = kit::Value::array(); }));
  }
  EXPECT_TRUE(launches.end());
}

// A start that ended after its crash records reached the store but before their files were removed:
// the next start removes the files without taking their records again.
TEST(CrashCapture, ARecordFileLeftAfterItsRecordWasTakenIsNotTakenAgain) {
  PlatformWorld world;
  const int crashed = crashInChild("segv", world.dir().path());
  ASSERT_TRUE(WIFSIGNALED(crashed)) << crashed;
  const auto folder = VarnoMobStatExceptionHandler::crashFolder();
  std::vector<std::pair<std::filesystem::path, std::string>> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files.emplace_back(entry.path(), *kit::readFile(entry.path()));
  ASSERT_EQ(files.size(), 1u);

  EXPECT_EQ(VarnoMobStatLogManager::sharedManager(nullptr)->currentLog()["ex"].size(), 1u);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  std::ofstream(files[0].first, std::ios::binary) << files[0].second;

  VarnoMobStatLogManager::resetShared();
  EXPECT_EQ(VarnoMobStatLogManager::sharedManager(nullptr)->currentLog()["ex"].size(), 1u);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// A writer killed before its record was whole leaves only the record's temporary file: the next start
// removes it and takes nothing from it. The temporary file of a writer still running stays.
TEST(CrashCapture, ARecordLeftHalfWrittenByAKilledWriterIsRemovedAtTheNextStart) {
  PlatformWorld world;
  const int crashed = crashInChild("segv", world.dir().path());
  ASSERT_TRUE(WIFSIGNALED(crashed)) << crashed;
  const auto folder = VarnoMobStatExceptionHandler::crashFolder();
  std::vector<std::filesystem::path> files(std::filesystem::directory_iterator(folder),
                                           std::filesystem::directory_iterator{});
  ASSERT_EQ(files.size(), 1u);
  // The record as the writer had it when it was killed, half written and not yet renamed.
  const std::string whole = *kit::readFile(files[0]);
  const std::filesystem::path killed = files[0].string() + ".tmp";
  std::ofstream(killed, std::ios::binary) << whole.substr(0, whole.size() / 2);
  std::filesystem::remove(files[0]);
  const auto running = folder / ("crash-" + std::to_string(::getpid()) + "-0123abcd.crash.tmp");
  std::ofstream(running, std::ios::binary) << whole.substr(0, whole.size() / 2);

  EXPECT_TRUE(VarnoMobStatLogManager::sharedManager(nullptr)->currentLog()["ex"].empty());
  EXPECT_FALSE(std::filesystem::exists(killed));
  EXPECT_TRUE(std::filesystem::exists(running));
}

// Record files are read back as outside bytes: one that is cut short, not a record, too large, or not
// a regular file is refused without harm (removed, or left when it is a folder); a record in another
// encoding keeps what can be read. Files of other names are not touched.
TEST(CrashCapture, HostileRecordFilesAreRefusedWithoutHarm) {
  PlatformWorld world;
  const std::string text = VarnoMobStatExceptionHandler::crashText("why", "a\nb\n");
  const std::string whole = "1425549600000\n" + text;
  auto write = [](const std::string& content) {
    return [content](const std::filesystem::path& file) { std::ofstream(file, std::ios::binary) << content; };
  };
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    std::optional<std::string> taken;  // the crash text taken, if any
    bool stays;
  };
  const Case cases[] = {
      {"a whole record", write(whole), text, true},
      {"a reason in another encoding",
       write("1\n" + VarnoMobStatExceptionHandler::crashText("\xff\xfe"
                                                             "caf\xc3\xa9",
                                                             "")),
       VarnoMobStatExceptionHandler::crashText("??caf\xc3\xa9", ""), true},
      {"cut short", write(whole.substr(0, whole.size() - 2)), std::nullopt, false},
      {"no time line", write(text), std::nullopt, false},
      {"a time that is no number", write("14255496a0000\n" + text), std::nullopt, false},
      {"a time too long", write(std::string(25, '9') + "\n" + text), std::nullopt, false},
      {"empty", write(""), std::nullopt, false},
      {"larger than a record can be",
       [](const std::filesystem::path& file) {
         std::ofstream(file) << "1\n";
         std::filesystem::resize_file(file, VarnoMobStatExceptionHandler::kMaxRecordFileBytes + 1);
       },
       std::nullopt, false},
      {"a FIFO", [](const std::filesystem::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
       std::nullopt, false},
      {"a link to a record",
       [&](const std::filesystem::path& file) {
         write(whole)(file.parent_path().parent_path() / "elsewhere.crash");
         std::filesystem::create_symlink(file.parent_path().parent_path() / "elsewhere.crash", file);
       },
       std::nullopt, false},
      {"a folder",
       [&](const std::filesystem::path& file) {
         std::filesystem::create_directory(file);
         write(whole)(file / "inside");
       },
       std::nullopt, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folder = world.dir() / ("crashes-" + std::to_string(++n));
    std::filesystem::create_directories(folder);
    const auto file = folder / "crash-12-0123abcd.crash";
    c.make(file);
    const auto pending = VarnoMobStatExceptionHandler::pendingRecords(folder);
    if (c.taken) {
      ASSERT_EQ(pending.size(), 1u);
      EXPECT_EQ(pending[0].file, file);
      EXPECT_EQ(pending[0].record["c"], *c.taken);
      EXPECT_GT(pending[0].record["t"].get<double>(), 0);
    } else {
      EXPECT_TRUE(pending.empty());
    }
    std::error_code ec;
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(file, ec)), c.stays);
  }
  EXPECT_TRUE(std::filesystem::exists(world.dir() / "elsewhere.crash"));

  // A record still being written (its writer runs), and names no record has: left as they are.
  const auto folder = world.dir() / "others";
  std::filesystem::create_directories(folder);
  for (const std::string& name :
       {"crash-" + std::to_string(::getpid()) + "-0123abcd.crash.tmp", std::string("notes.txt"),
        std::string("crash-x-0123abcd.crash.tmp"), std::string("crash-x-0123abcd.crash"),
        std::string("crash-12-0123ABCD.crash"), std::string("crash-12-0123abc.crash")})
    write(whole)(folder / name);
  EXPECT_TRUE(VarnoMobStatExceptionHandler::pendingRecords(folder).empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()),
            6);
}
