#pragma once
// The region tables' access to the app's one local object store, and the reading of the packaged
// region files. Every call takes a fresh context for its one operation.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kit/store/StoreContext.h"

namespace kestrova::regions {

// A fresh context of the shared store; none while the store cannot be opened.
std::optional<kit::StoreContext> freshContext();

// The lines of a packaged text file, split at LF with a trailing CR dropped from each line (the
// division file is written with CR LF, the province list with LF); none when it cannot be read.
std::optional<std::vector<std::string>> readLines(const std::filesystem::path& path);

// The fields of a line split at every occurrence of `separator`.
std::vector<std::string> splitFields(const std::string& line, char separator);

// The leading decimal number of a text after leading white space; 0 without digits.
int64_t leadingInteger(const std::string& text);

}  // namespace kestrova::regions
