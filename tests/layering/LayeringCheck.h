#pragma once
// The layering rule of src/ as a check: each folder uses only the folders below it. Reads the
// `#include "folder/…"` lines of every source file under a root and lists the includes against it.

#include <filesystem>
#include <string>
#include <vector>

namespace layering {

struct Violation {
  std::string file;  // relative to the root, with '/'
  int line = 0;
  std::string include;
  std::string reason;
};

std::vector<Violation> checkTree(const std::filesystem::path& root);
// One line per violation: `file:line: "include": reason`.
std::string describe(const std::vector<Violation>& violations);

}  // namespace layering
