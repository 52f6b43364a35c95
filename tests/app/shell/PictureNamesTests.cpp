// Every picture the code asks for by a written name is in the package: the test reads the sources
// for the names handed to the picture lookups (and the social SDK's bundle paths) and looks each up
// where the app looks. Names put together at run time are checked by the screens' own tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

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

Asked namesMatching(const std::regex& pattern) {
  Asked asked;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kSources)) {
    const auto ext = entry.path().extension();
    if (ext != ".cpp" && ext != ".h") continue;
    const std::string text = readAll(entry.path());
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
      asked.emplace((*it)[1].str(), std::filesystem::relative(entry.path(), kSources).string());
    }
  }
  return asked;
}

TEST(PictureNames, EveryNamedPictureTheCodeAsksForIsPackaged) {
  // The lookups that must find their picture (a helper that draws its own when the package has
  // none asks with isPackagedImage first, and is not among them).
  const std::regex lookup(
      R"re(\b(?:imageNamed|Image::named|imageFromMainBundleFile|borderStretchedImage)\(\s*"([^"]+)"\s*[,)])re");
  const auto asked = namesMatching(lookup);
  ASSERT_GT(asked.size(), 30u) << "the sources were read";
  for (const auto& [name, file] : asked) {
    EXPECT_TRUE(kit::isPackagedImage(name)) << "\"" << name << "\" asked for in " << file;
  }
}

TEST(PictureNames, EveryPictureNamedByAConstantTheCodeAsksForIsPackaged) {
  // A lookup handed a constant (kName or ns::kName) asks for every text that constant is given.
  const std::regex lookup(
      R"re(\b(?:imageNamed|Image::named|imageFromMainBundleFile|borderStretchedImage)\(\s*(?:\w+::)*(k[A-Z]\w*)\s*[,)])re");
  const auto constants = namesMatching(lookup);
  ASSERT_GE(constants.size(), 3u) << "the sources were read";
  const std::regex definition(R"re(\b(k[A-Z]\w*)\s*(?:\[\s*\])?\s*(?:=\s*|\{\s*)"([^"]+)")re");
  size_t checked = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kSources)) {
    const auto ext = entry.path().extension();
    if (ext != ".cpp" && ext != ".h") continue;
    const std::string text = readAll(entry.path());
    for (std::sregex_iterator it(text.begin(), text.end(), definition), end; it != end; ++it) {
      if (!constants.count((*it)[1].str())) continue;
      ++checked;
      EXPECT_TRUE(kit::isPackagedImage((*it)[2].str()))
          << "\"" << (*it)[2].str() << "\" (" << (*it)[1].str() << ") given in "
          << std::filesystem::relative(entry.path(), kSources).string();
    }
  }
  EXPECT_GE(checked, constants.size()) << "each constant asked for was found with its text";
}

TEST(PictureNames, EverySocialPictureIsInTheSdksBundleAmongThePictures) {
  const std::regex bundlePath(
      R"re("((?:common|editmodal|sharemenu|sharemenu_ipad|authorizemodal)/[A-Za-z_]+\.png)")re");
  const auto asked = namesMatching(bundlePath);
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
