#pragma once
// Whole-file reads and crash-safe whole-file writes.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kit {

// The file's bytes; none when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);

// The bytes of a file that must be a plain file of at most `maxBytes`: none when it is missing, a
// link (unless `links` says follow), a FIFO, a device or anything else but a regular file, or larger (also
// when it grows past the cap while read). Opening never blocks.
enum class LinkRule { refuse, follow };
std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes,
                                           LinkRule links = LinkRule::refuse);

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
// The folder is created when missing. False when any step fails. A temporary file an earlier write
// of the same target left behind (its writer killed before the rename) is removed first, as
// removeStaleTemporaries does.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view data,
                         const AtomicWriteOptions& options = {});

// Removes temporary files that an interrupted atomic write of `path` left behind: those of a
// process that has ended, or abandoned for an hour. Another live writer's file is never touched, nor
// any file whose name is not one writeFileAtomically gives.
void removeStaleTemporaries(const std::filesystem::path& path);
// The same for the targets in a folder that `isTarget` accepts (by file name): temporary files of
// other names are someone else's and stay.
void removeStaleTemporariesIn(const std::filesystem::path& folder,
                              const std::function<bool(std::string_view target)>& isTarget);

}  // namespace kit
