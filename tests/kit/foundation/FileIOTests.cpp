#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "kit/foundation/FileIO.h"
#include "support/TestSupport.h"

using testsupport::TempDir;

namespace {

// The id of a process that has ended (and been reaped).
pid_t endedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

}  // namespace

TEST(AtomicWrite, CleansOnlyTemporariesNobodyIsWriting) {
  TempDir dir;
  const auto target = dir / "prefs.json";
  const std::string own = std::to_string(::getpid());
  const std::string ended = std::to_string(endedProcess());
  struct Case {
    std::string name;
    bool hoursOld;
    bool removed;
  };
  const std::vector<Case> cases = {
      {"prefs.json.tmp-" + own + "-7-Ab12Cd", false, false},   // a live writer's, maybe mid-write
      {"prefs.json.tmp-" + own + "-8-Ab12Cd", true, true},     // abandoned long ago
      {"prefs.json.tmp-" + ended + "-1-Xy34Zw", false, true},  // its writer has ended
      {"prefs.json.tmp-Ab12Cd", false, true},                  // the older form, with no writer
      {"prefs.json.tmp-notes.txt", false, false},              // not one of ours
      {"prefs.json.tmp-12x-1-Ab12Cd", false, false},
      {"prefs.json.tmp-" + ended + "-x", false, false},  // not a name a writer gives
      {"prefs.json.tmp-" + ended + "-1-Xy34Zw.bak", false, false},
      {"prefs.json.tmp-" + ended + "-1-Xy-4Zw", false, false},
      {"prefs.json.tmp-abc.ef", false, false},
      {"other.json.tmp-" + ended + "-1-Xy34Zw", false, false},  // another file's
  };
  for (const auto& c : cases) {
    std::ofstream(dir / c.name) << "partial";
    if (c.hoursOld) {
      std::filesystem::last_write_time(dir / c.name,
                                       std::filesystem::file_time_type::clock::now() - std::chrono::hours(3));
    }
  }
  kit::removeStaleTemporaries(target);
  for (const auto& c : cases) EXPECT_EQ(!std::filesystem::exists(dir / c.name), c.removed) << c.name;
}

// In a folder, only the temporary files of the targets named as the caller's are cleaned, and only
// names a writer gives: files of the same look that belong to someone else stay.
TEST(AtomicWrite, CleansInAFolderOnlyTheTemporariesOfItsOwnTargets) {
  TempDir dir;
  const std::string ended = std::to_string(endedProcess());
  const std::string ours(64, 'a');
  struct Case {
    std::string name;
    bool removed;
  };
  const std::vector<Case> cases = {
      {ours + ".tmp-" + ended + "-1-Xy34Zw", true},
      {ours + ".tmp-Ab12Cd", true},
      {ours + ".tmp-" + std::to_string(::getpid()) + "-1-Xy34Zw", false},
      {ours + ".tmp-" + ended + "-x", false},
      {"notes.tmp-999999-x", false},
      {"photo.tmp-abcdef", false},
      {"notes.tmp-" + ended + "-1-Xy34Zw", false},
  };
  for (const auto& c : cases) std::ofstream(dir / c.name) << "partial";
  kit::removeStaleTemporariesIn(dir.path(), [&](std::string_view target) { return target == ours; });
  for (const auto& c : cases) EXPECT_EQ(!std::filesystem::exists(dir / c.name), c.removed) << c.name;
}

TEST(AtomicWrite, EveryWriterHasItsOwnTemporaryFile) {
  TempDir dir;
  const auto target = dir / "data.bin";
  std::vector<std::filesystem::path> seen;
  kit::AtomicWriteOptions options;
  options.beforeCommit = [&](const std::filesystem::path& temporary) {
    seen.push_back(temporary);
    return true;
  };
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(kit::writeFileAtomically(target, std::to_string(i), options));
  ASSERT_EQ(seen.size(), 3u);
  for (const auto& temporary : seen) {
    EXPECT_TRUE(temporary.filename().string().starts_with("data.bin.tmp-" + std::to_string(::getpid()) + "-"))
        << temporary;
    EXPECT_FALSE(std::filesystem::exists(temporary));
  }
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_EQ(kit::readFile(target), "2");
}

namespace {

// The temporary files of `target` in its folder now.
std::vector<std::filesystem::path> temporariesOf(const std::filesystem::path& target) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(target.parent_path())) {
    if (entry.path().filename().string().starts_with(target.filename().string() + ".tmp-"))
      found.push_back(entry.path());
  }
  return found;
}

}  // namespace

// A writer killed between writing its temporary file and renaming it leaves the file behind: the
// next write of the same target, by any writer, removes it, and leaves alone the one a live writer is
// still at.
TEST(AtomicWrite, TheNextWriteRemovesTheTemporaryFileOfAWriterKilledMidWrite) {
  TempDir dir;
  const auto target = dir / "session_record.json";
  ASSERT_TRUE(kit::writeFileAtomically(target, "first"));

  const pid_t killed = ::fork();
  ASSERT_GE(killed, 0);
  if (killed == 0) {
    kit::AtomicWriteOptions options;
    options.beforeCommit = [](const std::filesystem::path&) {
      ::kill(::getpid(), SIGKILL);
      return false;
    };
    kit::writeFileAtomically(target, "killed", options);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(killed, &status, 0), killed);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  const auto left = temporariesOf(target);
  ASSERT_EQ(left.size(), 1u);

  // Another writer's write is the next one: it removes the left file first. It stops between writing
  // and renaming, alive.
  int atCommit[2], goOn[2];
  ASSERT_EQ(::pipe(atCommit), 0);
  ASSERT_EQ(::pipe(goOn), 0);
  const pid_t live = ::fork();
  ASSERT_GE(live, 0);
  if (live == 0) {
    kit::AtomicWriteOptions options;
    options.beforeCommit = [&](const std::filesystem::path&) {
      char byte = 'C';
      return ::write(atCommit[1], &byte, 1) == 1 && ::read(goOn[0], &byte, 1) == 1;
    };
    ::_exit(kit::writeFileAtomically(target, "live", options) ? 0 : 1);
  }
  ::close(atCommit[1]);
  ::close(goOn[0]);
  char byte = 0;
  EXPECT_EQ(::read(atCommit[0], &byte, 1), 1);
  EXPECT_FALSE(std::filesystem::exists(left[0])) << "the killed writer's file is still there";
  const auto writing = temporariesOf(target);
  EXPECT_EQ(writing.size(), 1u);

  // A write meanwhile leaves the live writer's file alone.
  EXPECT_TRUE(kit::writeFileAtomically(target, "next"));
  EXPECT_EQ(kit::readFile(target), "next");
  EXPECT_EQ(temporariesOf(target), writing) << "the live writer's file went";

  EXPECT_EQ(::write(goOn[1], "G", 1), 1);
  ::close(goOn[1]);
  ::close(atCommit[0]);
  ASSERT_EQ(::waitpid(live, &status, 0), live);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(kit::readFile(target), "live");
  EXPECT_TRUE(temporariesOf(target).empty());
}
