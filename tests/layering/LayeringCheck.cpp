#include "LayeringCheck.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

namespace layering {

namespace {

// Lowest first. The app's folders form one layer: their screens push each other.
const std::map<std::string, int> kLayers = {
    {"kit", 0},       {"passport", 1}, {"platform", 2},  {"social", 3},       {"feedback", 4},
    {"api", 5},       {"ui", 6},       {"app", 7},       {"account", 7},      {"products", 7},
    {"cards", 7},     {"trading", 7},  {"addresses", 7}, {"crowdfunding", 7}, {"crowdfund", 7},
    {"insurance", 7}, {"sim", 8},
};
constexpr int kFeatureLayer = 7;

// Inside kit, as its libraries link: dispatch, then foundation, then the parts built on it alone,
// then the view tree, then the device stand-ins that show views and the renderer that draws them.
const std::map<std::string, int> kKitParts = {
    {"dispatch", 0}, {"foundation", 1}, {"security", 2}, {"net", 2},    {"store", 2},
    {"graphics", 2}, {"ui", 3},         {"device", 4},   {"render", 4},
};

struct Exception {
  std::string fileStem;       // the file without its extension
  std::string includePrefix;  // what it may include against the order
  std::string reason;
};
const std::vector<Exception> kExceptions = {
    {"account/KTOpenAccountViewController", "cards/SafePay.h",
     "the account-opening form encrypts the payment password and identity number as payments do"},
    {"crowdfund/mine/MyCrowdFundLists", "trading/MyFinance",
     "the crowdfunding rights and transaction lists are the fund lists' subclasses"},
    {"crowdfund/mine/CrowdFundDetailCells", "trading/KTItemDetailCell.h",
     "the crowdfunding list rows are the fund list rows with an arrow"},
    {"trading/TransationManager", "cards/SafePay.h",
     "the trade manager encrypts the payment password and card number of a fund order with the cards' SafePay"},
    {"crowdfund/order/KTCrowfundBuyVC", "cards/SafePay.h",
     "the payment form encrypts the payment password as the cards' forms do"},
    {"crowdfund/order/KTCrowfundBuyVC", "cards/CardQueries.h",
     "the payment form lists the user's cards and asks a card's channel through the account's card queries"},
    {"insurance/KTInsuranceBuyVC", "cards/SafePay.h",
     "the insurance buy screen encrypts the payment password of its order as payments do"},
    {"insurance/KTInsuranceBuyVC", "cards/CardQueries.h",
     "the insurance buy screen loads the user's cards and asks for the paying card's channel"},
    {"insurance/KTInsuranceBuyVC", "cards/ChangeCardChannelVC.h",
     "the insurance buy screen presents the card's channel switch"},
};

std::vector<std::string> split(const std::string& path) {
  std::vector<std::string> parts;
  std::stringstream in(path);
  std::string part;
  while (std::getline(in, part, '/')) parts.push_back(part);
  return parts;
}

std::string stem(const std::string& path) {
  const size_t dot = path.rfind('.');
  return dot == std::string::npos ? path : path.substr(0, dot);
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Why `file` may not include `include`; none when it may.
std::optional<std::string> refusal(const std::string& file, const std::string& include) {
  const auto from = split(file);
  const auto to = split(include);
  if (to.size() < 2) return std::nullopt;  // a file of the same folder
  const auto target = kLayers.find(to[0]);
  if (target == kLayers.end()) return std::nullopt;  // not one of ours (a tool, a library)
  const auto source = kLayers.find(from[0]);
  if (source == kLayers.end()) return "the folder " + from[0] + " is in no layer";

  for (const auto& e : kExceptions) {
    if (stem(file) == e.fileStem && include.rfind(e.includePrefix, 0) == 0) return std::nullopt;
  }

  if (from[0] == "kit" && to[0] == "kit") {
    if (from.size() < 3 || to.size() < 3) return "kit files sit in a part folder";
    const auto a = kKitParts.find(from[1]);
    const auto b = kKitParts.find(to[1]);
    if (a == kKitParts.end()) return "kit/" + from[1] + " is in no kit layer";
    if (b == kKitParts.end()) return "kit/" + to[1] + " is in no kit layer";
    if (from[1] == to[1] || b->second < a->second) return std::nullopt;
    return "kit/" + from[1] + " may not use kit/" + to[1] + " (not below it)";
  }
  if (from[0] == to[0]) return std::nullopt;
  if (source->second == kFeatureLayer && target->second == kFeatureLayer) {
    // Among the app's folders: the shared screen bases, another folder's screens to push, its shared
    // managers and store helpers (the session, the catalogue, the local tables) and the views it
    // lends to other screens, and the one call that installs a folder's screens at start-up.
    if (include.rfind("app/base/", 0) == 0) return std::nullopt;
    for (const char* end : {"ViewController.h", "Controller.h", "Manager.h", "Helper.h", "View.h", "Screens.h"}) {
      if (endsWith(include, end)) return std::nullopt;
    }
    return from[0] + " may use only the screens, managers, helpers and views of " + to[0] + " and app/base";
  }
  if (target->second < source->second) return std::nullopt;
  return from[0] + " may not use " + to[0] + " (not below it)";
}

bool isSource(const std::filesystem::path& path) {
  const auto ext = path.extension().string();
  return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc";
}

}  // namespace

std::vector<Violation> checkTree(const std::filesystem::path& root) {
  static const std::regex includeLine(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && isSource(entry.path())) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<Violation> out;
  for (const auto& path : files) {
    const std::string file = std::filesystem::relative(path, root).generic_string();
    std::ifstream in(path);
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
      ++number;
      std::smatch match;
      if (!std::regex_search(text, match, includeLine)) continue;
      if (auto reason = refusal(file, match[1].str())) out.push_back({file, number, match[1].str(), *reason});
    }
  }
  return out;
}

std::string describe(const std::vector<Violation>& violations) {
  std::string out;
  for (const auto& v : violations)
    out += v.file + ":" + std::to_string(v.line) + ": \"" + v.include + "\": " + v.reason + "\n";
  return out;
}

}  // namespace layering
