// Every picture the code asks for by a written name is in the package: the test reads the sources
// for the names handed to the picture lookups (and the social SDK's bundle paths) and looks each up
// where the app looks. Names put together at run time are checked by the screens' own tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kit/foundation/Resources.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/PackagedImage.h"

namespace {

const std::filesystem::path kSources = std::filesystem::path(KESTROVA_SOURCE_DIR) / "src";

std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// name -> the first file that asks for it.
using Asked = std::map<std::string, std::string>;

// The sources under src/, as (path relative to src/, text).
const std::vector<std::pair<std::string, std::string>>& sources() {
  static const auto all = [] {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kSources)) {
      const auto ext = entry.path().extension();
      if (ext != ".cpp" && ext != ".h") continue;
      files.emplace_back(std::filesystem::relative(entry.path(), kSources).string(), readAll(entry.path()));
    }
    return files;
  }();
  return all;
}

// Calls `found` with each match of `pattern` that begins where one of `starts` stands in a source.
// The pattern is tried only there: a whole-file search costs minutes under the sanitizers.
template <class Found>
void eachMatch(const std::regex& pattern, const std::vector<std::string>& starts, Found found) {
  constexpr size_t kReach = 400;  // longer than any call or definition the patterns read
  for (const auto& [file, text] : sources()) {
    for (const auto& start : starts) {
      for (size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
        // A start in the middle of a longer word is no start.
        if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_')) continue;
        std::smatch match;
        const auto end = text.begin() + static_cast<std::ptrdiff_t>(std::min(text.size(), at + kReach));
        if (std::regex_search(text.begin() + static_cast<std::ptrdiff_t>(at), end, match, pattern,
                              std::regex_constants::match_continuous)) {
          found(match, file);
        }
      }
    }
  }
}

const std::vector<std::string> kLookups = {"imageNamed", "Image::named", "imageFromMainBundleFile",
                                           "borderStretchedImage"};

Asked namesMatching(const std::regex& pattern, const std::vector<std::string>& starts) {
  Asked asked;
  eachMatch(pattern, starts, [&](const std::smatch& match, const std::string& file) {
    asked.emplace(match[1].str(), file);
  });
  return asked;
}

TEST(PictureNames, EveryNamedPictureTheCodeAsksForIsPackaged) {
  // The lookups that must find their picture (a helper that draws its own when the package has
  // none asks with isPackagedImage first, and is not among them).
  const std::regex lookup(
      R"re((?:imageNamed|Image::named|imageFromMainBundleFile|borderStretchedImage)\(\s*"([^"]+)"\s*[,)])re");
  const auto asked = namesMatching(lookup, kLookups);
  ASSERT_GT(asked.size(), 30u) << "the sources were read";
  for (const auto& [name, file] : asked) {
    EXPECT_TRUE(kit::isPackagedImage(name)) << "\"" << name << "\" asked for in " << file;
  }
}

TEST(PictureNames, EveryPictureNamedByAConstantTheCodeAsksForIsPackaged) {
  // A lookup handed a constant (kName or ns::kName) asks for every text that constant is given.
  const std::regex lookup(
      R"re((?:imageNamed|Image::named|imageFromMainBundleFile|borderStretchedImage)\(\s*(?:\w+::)*(k[A-Z]\w*)\s*[,)])re");
  const auto constants = namesMatching(lookup, kLookups);
  ASSERT_GE(constants.size(), 3u) << "the sources were read";
  const std::regex definition(R"re((k[A-Z]\w*)\s*(?:\[\s*\])?\s*(?:=\s*|\{\s*)"([^"]+)")re");
  std::vector<std::string> names;
  for (const auto& [name, file] : constants) names.push_back(name);
  size_t checked = 0;
  eachMatch(definition, names, [&](const std::smatch& match, const std::string& file) {
    if (!constants.count(match[1].str())) return;
    ++checked;
    EXPECT_TRUE(kit::isPackagedImage(match[2].str()))
        << "\"" << match[2].str() << "\" (" << match[1].str() << ") given in " << file;
  });
  EXPECT_GE(checked, constants.size()) << "each constant asked for was found with its text";
}

TEST(PictureNames, EverySocialPictureIsInTheSdksBundleAmongThePictures) {
  const std::regex bundlePath(
      R"re("((?:common|editmodal|sharemenu|sharemenu_ipad|authorizemodal)/[A-Za-z_]+\.png)")re");
  const auto asked = namesMatching(bundlePath, {"\"common/", "\"editmodal/", "\"sharemenu/", "\"sharemenu_ipad/",
                                                "\"authorizemodal/"});
  ASSERT_GT(asked.size(), 15u) << "the sources were read";
  for (const auto& [name, file] : asked) {
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::is_regular_file(kit::imagePath("OrbitraSource.bundle/" + name), ec))
        << "\"" << name << "\" asked for in " << file;
  }
}

TEST(PictureNames, TheLaunchAnimationAndThePassportPagesPicturesArePackaged) {
  EXPECT_TRUE(kit::isPackagedImage("bg_.png"));
  for (int i = 0; i < 32; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "final_%05d@2x.png", i);
    EXPECT_TRUE(kit::isPackagedImage(name)) << name;
  }
  EXPECT_TRUE(kit::isPackagedImage("koru_404@2x.png"));
}

TEST(PictureNames, AMissIsReportedOnceAndAProbeIsNoMiss) {
  kit::clearMissingImages();
  EXPECT_FALSE(kit::isPackagedImage("no_such_picture"));
  EXPECT_TRUE(kit::missingImages().empty());
  EXPECT_TRUE(kit::Image::named("no_such_picture").isPlaceholder());
  EXPECT_TRUE(kit::Image::named("no_such_picture").isPlaceholder());
  EXPECT_EQ(kit::missingImages(), std::vector<std::string>{"no_such_picture"});
  kit::clearMissingImages();
}

}  // namespace
