#pragma once
// Whole-file reads and crash-safe whole-file writes.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kit {

// The file's bytes; none when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);

struct AtomicWriteOptions {
  // Permission bits of the new file.
  unsigned mode = 0600;
  // Called with the finished, flushed temporary file just before it replaces the target. Answering
  // false abandons the write (the temporary file is removed, the target left as it was). Tests use it
  // to look at the moment between writing and replacing.
  std::function<bool(const std::filesystem::path& temporary)> beforeCommit;
};

// Writes `data` to a temporary file of this writer's own in the target's folder, flushes it to disk,
// renames it over the target and flushes the folder, so that a reader (or a restart after a crash)
// sees either the old or the new content, never a mix, and true means the new content is on disk.
// The folder is created when missing. False when any step fails.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view data,
                         const AtomicWriteOptions& options = {});

// Removes temporary files that an interrupted atomic write of `path` left behind: those of a
// process that has ended, or abandoned for an hour. Another live writer's file is never touched.
void removeStaleTemporaries(const std::filesystem::path& path);

}  // namespace kit
