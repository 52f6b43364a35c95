#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
