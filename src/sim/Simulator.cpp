#include "sim/Simulator.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "addresses/AddressManager.h"
#include "addresses/EditContactsController.h"
#include "addresses/MyAddressViewController.h"
#include "app/AppDelegate.h"
#include "app/AppStatus.h"
#include "app/UserCenterController.h"
#include "base/XJMenuFrameController.h"
#include "base/XJNavBaseViewController.h"
#include "base/XJNavigationController.h"
#include "cards/MyCardViewController.h"
#include "kit/device/Camera.h"
#include "kit/device/DeviceOrientation.h"
#include "kit/dispatch/Dispatch.h"
#include "kit/foundation/AppFolders.h"
#include "kit/foundation/Bundle.h"
#include "kit/foundation/Json.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Resources.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/Image.h"
#include "kit/net/HttpClient.h"
#include "kit/net/Reachability.h"
#include "kit/net/URL.h"
#include "kit/render/Renderer.h"
#include "kit/security/Keychain.h"
#include "kit/ui/Application.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/KeyboardKeys.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ScreenTester.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"
#include "kit/ui/Window.h"
#include "lock-holder/LockHolder.h"
#include "passport/KORUMainManager.h"
#include "sample-service/OrderStates.h"
#include "sample-service/SampleService.h"
#include "session/CoreDataHelper.h"

namespace kestrova::sim {

namespace {

// How many of the latest requests `served` can see.
constexpr size_t kServedRequests = 2000;

// The file whose lock stands for the device's store `name`, and the kind of lock, as another
// process of the device would hold it: the keychain and the object store are SQLite files, the
// settings have a lock file beside them.
struct StoreLock {
  std::filesystem::path file;
  lockholder::LockHolder::Kind kind;
};
std::optional<StoreLock> storeLock(const std::string& name) {
  using Kind = lockholder::LockHolder::Kind;
  if (name == "keychain")
    return StoreLock{kit::Keychain::shared().folder() / kit::Keychain::kFileName, Kind::sqlite};
  if (name == "store") return StoreLock{CoreDataHelper::storePath(), Kind::sqlite};
  if (name == "settings") {
    // Named without opening the settings: a launch with them held must meet the lock at its first read.
    return StoreLock{kit::UserDefaults::lockPath(kit::UserDefaults::standardPath()), Kind::flock};
  }
  return std::nullopt;
}

std::vector<std::string> splitWords(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Whether `text` is two numbers with a comma and spaces between them ("10, 20"): a point mistyped.
bool looksLikeSpacedPoint(const std::string& text) {
  double x = 0, y = 0;
  char comma = 0;
  std::istringstream in(text);
  return (in >> x >> comma >> y) && comma == ',' && (in >> std::ws).eof();
}

// "X,Y" as a point.
std::optional<kit::Point> parsePoint(const std::string& text) {
  double x = 0, y = 0;
  char comma = 0;
  std::istringstream in(text);
  if (!(in >> x >> comma >> y) || comma != ',' || !in.eof()) return std::nullopt;
  return kit::Point{x, y};
}

std::optional<double> parseSeconds(const std::string& text) {
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end || !(seconds >= 0)) return std::nullopt;
  return seconds;
}

// What the camera or the album says of a photo it cannot give: a file that is not there or is no
// picture, or (a word that names no file) how the command is used.
std::string unknownPhoto(const std::string& command, const std::string& what, const std::string& usage) {
  const std::filesystem::path file(what);
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) return command + ": " + what + " is not a picture";
  if (file.has_extension() || file.has_parent_path()) return command + ": there is no photo " + what;
  return usage;
}

// Everything after the command word, spaces kept (texts to tap or type may hold spaces).
std::string restOfLine(const std::string& line) {
  const auto start = line.find_first_not_of(" \t");
  const auto gap = line.find_first_of(" \t", start);
  if (gap == std::string::npos) return {};
  const auto rest = line.find_first_not_of(" \t", gap);
  return rest == std::string::npos ? std::string() : line.substr(rest);
}

// Whether a person sees the side menu rather than the frame's centre: the one of the two that shows
// more of itself as drawn, while either slides as when both stand still (the menu while it is out).
bool menuSeen(const XJMenuFrameController& frame, const kit::ScreenTester& tester) {
  if (frame.state() == XJMenuFrameController::Closed) return false;
  const auto& menu = frame.leftViewController();
  const auto& centre = frame.centerViewController();
  if (!menu || !menu->isViewLoaded()) return false;
  if (!centre || !centre->isViewLoaded()) return true;
  return tester.shownArea(*menu->view()) >= tester.shownArea(*centre->view());
}

// The controller whose screen is on top: presented ones first, then a navigation stack's top, then
// the side menu or the frame's centre, whichever a person sees.
kit::ViewController* topController(kit::ViewController* controller, const kit::ScreenTester& tester) {
  while (controller) {
    if (auto* presented = controller->presentedViewController()) {
      controller = presented;
    } else if (auto* frame = dynamic_cast<XJMenuFrameController*>(controller)) {
      controller =
          menuSeen(*frame, tester) ? frame->leftViewController().get() : frame->centerViewController().get();
    } else if (auto* nav = dynamic_cast<kit::NavigationController*>(controller);
               nav && nav->topViewController()) {
      controller = nav->topViewController();
    } else {
      break;
    }
  }
  return controller;
}

// Whether `outer` holds all of `inner` (window coordinates, a hair of slack).
bool holds(const kit::Rect& outer, const kit::Rect& inner) {
  constexpr double kSlack = 0.5;
  return inner.minX() >= outer.minX() - kSlack && inner.maxX() <= outer.maxX() + kSlack &&
         inner.minY() >= outer.minY() - kSlack && inner.maxY() <= outer.maxY() + kSlack;
}

// The screen a person sees on top. Screens laid over another's view (the launch animation over the
// window, a product's detail over home) are no step of the controllers' own chain: the last one in
// drawing order that shows and covers the whole of the chain's top screen is the one on top.
kit::ViewController* seenController(kit::Window& window, const kit::ScreenTester& tester) {
  auto* top = topController(window.rootViewController().get(), tester);
  if (!top || !top->isViewLoaded()) return top;
  const kit::Rect topFrame =
      top->view()->convertRectTo(top->view()->bounds(), nullptr).intersection(window.bounds());
  std::vector<kit::View*> order;
  std::function<void(kit::View&)> walk = [&](kit::View& view) {
    order.push_back(&view);
    for (const auto& sub : view.subviews()) walk(*sub);
  };
  walk(window);
  const auto at = std::find(order.begin(), order.end(), top->view().get());
  if (at == order.end()) return top;
  kit::ViewController* over = nullptr;
  for (auto it = at + 1; it != order.end(); ++it) {
    auto* controller = (*it)->viewController();
    if (!controller || controller == top) continue;
    kit::Rect visible;
    if (!tester.isVisible(**it, &visible) || !holds(visible, topFrame)) continue;
    over = controller;
  }
  return over ? topController(over, tester) : top;
}

}  // namespace

Simulator::Simulator(Options options, std::ostream& out, std::ostream& err)
    : options_(std::move(options)), out_(out), err_(err) {
  addCommands();
}

Simulator::~Simulator() {
  if (service_) service_->stop();
}

bool Simulator::isHoldable(const std::string& name) {
  return name == "keychain" || name == "store" || name == "settings";
}

std::string Simulator::help() {
  return "kestrova [--data-dir DIR] [--script FILE] [--real-time] [--hold STORE ...]\n"
         "--hold STORE (keychain, store or settings, repeatable) launches with it already held.\n"
         "Runs the app in a 320 x 568 portrait phone screen. Commands, one a line:\n"
         "  screen                 the top screen and its visible texts\n"
         "  tap TEXT | tap X,Y     taps the visible control or row showing TEXT, or the point on\n"
         "                         the screen (no space after the comma)\n"
         "  focus TEXT / type TEXT focuses a field; types into it key by key (keys its keyboard\n"
         "                         lacks are refused, and so are the characters it refuses)\n"
         "  delete [COUNT|all]     presses the delete key COUNT times (1), or until the field is empty\n"
         "  back                   taps the navigation bar's back arrow\n"
         "  drag X1,Y1 X2,Y2 ...   a pan from one point to the other (through each, given more)\n"
         "  wait SECONDS           advances the clock and runs what falls due\n"
         "  shot FILE.png          renders the window to a PNG (the keyboard drawn while it is up)\n"
         "  background / foreground SECONDS\n"
         "  notify JSON            delivers a remote notification\n"
         "  camera PHOTO|denied|cancel|default, album PHOTO|denied|default: what they give\n"
         "  hold METHOD PATH / release  the sample service holds those answers, then sends them\n"
         "  hold STORE / release STORE  another process holds keychain, store or settings; lets go\n"
         "  served [METHOD PATH]   the sample service's log; or fails unless that request arrives\n"
         "  mark / unserved METHOD PATH  notes the log; fails if that request arrived since\n"
         "  network off|on         takes the network away, gives it back\n"
         "  turn POSITION          turns the phone: portrait, upside-down, landscape-left,\n"
         "                         landscape-right, face-up, face-down\n"
         "  answers SET            the sample service answers from a set of its own (see the README)\n"
         "  expect TEXT            fails unless TEXT is visible within a few seconds\n"
         "  expect screen CLASS    fails unless the top screen is of CLASS within a few seconds\n"
         "  absent TEXT            fails while TEXT is still visible\n"
         "  help                   this list\n"
         "  quit                   ends\n"
         "Visible means on the screen, not hidden and not clipped away, as drawn at that moment: a\n"
         "view an animation moves counts where the clock has it, a text partly cut or covered by an\n"
         "opaque view in front reads as what shows of it, and a shortened one as drawn (\"12.…\"). The\n"
         "top screen is the one a person sees. tap, focus, back and expect wait a few seconds for\n"
         "what they need.\n";
}

bool Simulator::start() {
  if (!options_.realTime) kit::setClock(std::make_shared<kit::ManualClock>());
  kit::RunLoop::main().bindToCurrentThread();
  kit::AppFolders::configure(options_.dataDir, kit::Bundle::main().bundleIdentifier());

  // The app talks to the sample service on loopback unless the environment names the hosts.
  if (!std::getenv("KESTROVA_HTTP_HOST") && !std::getenv("KESTROVA_HTTPS_HOST")) {
    sampleservice::Options serviceOptions;
    serviceOptions.dataDir = sampleservice::defaultDataDir();
    serviceOptions.certDir = kit::AppFolders::dataDir() / "sample-service";
    // `served` looks at the recent past only; a long session must not grow the log without end.
    serviceOptions.keptRequests = kServedRequests;
    service_ = std::make_unique<sampleservice::SampleService>(serviceOptions);
    if (!service_->start()) {
      err_ << "sample service: " << service_->lastError() << "\n";
      return false;
    }
    const std::string http = "127.0.0.1:" + std::to_string(service_->httpPort());
    const std::string https = "127.0.0.1:" + std::to_string(service_->httpsPort());
    setenv("KESTROVA_HTTP_HOST", http.c_str(), 1);
    setenv("KESTROVA_HTTPS_HOST", https.c_str(), 1);
    setenv("KESTROVA_CA_FILE", service_->caFile().c_str(), 1);
    // The passport's pages and services (https, as they carry the ticket), its logs and the avatars
    // (https too) come from the same service.
    setenv("KESTROVA_PASSPORT_HOST", https.c_str(), 0);
    setenv("KESTROVA_PASSPORT_HTTPS_HOST", https.c_str(), 0);
    setenv("KESTROVA_PASSPORT_DEVICE_HOST", https.c_str(), 0);
    setenv("KESTROVA_PASSPORT_LOG_HOST", http.c_str(), 0);
    setenv("KESTROVA_AVATAR_HOST", https.c_str(), 0);
    // The forum site is the same service under another name, so its pages are not the API's.
    const std::string forum = "localhost:" + std::to_string(service_->httpPort());
    setenv("KESTROVA_FORUM_HOST", forum.c_str(), 0);
    // The platform, push, statistics and feedback services are played by the same service, so
    // nothing leaves the machine; the collectors speak plain HTTP.
    for (const char* name : {"KESTROVA_PLATFORM_HOST", "KESTROVA_PUSH_HOST", "KESTROVA_FEEDBACK_HOST"}) {
      setenv(name, https.c_str(), 0);
    }
    for (const char* name : {"KESTROVA_STATS_HOST", "KESTROVA_PUSHLOG_HOST", "KESTROVA_PUSH_FEEDBACK_HOST",
                             "KESTROVA_DEEPLINK_HOST"}) {
      setenv(name, http.c_str(), 0);
    }
    installLoopbackAnswers(http, std::getenv("KESTROVA_FORUM_HOST"));  // set just above
    sampleservice::installOrderStates(*service_);
  }

  // Stores held from the start are held before the app first reads them.
  for (const auto& name : options_.held) {
    if (!holdStore(name)) return false;
  }
  launchApp();
  return true;
}

bool Simulator::holdStore(const std::string& name) {
  const auto lock = storeLock(name);
  if (!lock) return fail("usage: hold keychain|store|settings");
  if (heldStores_.count(name)) return fail("hold: " + name + " is already held");
  try {
    heldStores_[name] = std::make_unique<lockholder::LockHolder>(lock->file, lock->kind);
  } catch (const std::exception& error) {
    heldStores_.erase(name);
    return fail("hold: " + name + " cannot be held (" + lock->file.string() + "): " + error.what());
  }
  return true;
}

bool Simulator::releaseStore(const std::string& name) {
  if (!isHoldable(name)) return fail("usage: release [keychain|store|settings]");
  const auto held = heldStores_.find(name);
  if (held == heldStores_.end()) return fail("release: " + name + " is not held");
  const bool ended = held->second->release();
  heldStores_.erase(held);
  if (!ended) return fail("release: the process holding " + name + " did not end as planned");
  return true;
}

void Simulator::launchApp() {
  kit::installTextMetrics();

  // The app's own launch sequence: the home screen in the root frame, the region tables seeded.
  appDelegate_ = std::make_shared<AppDelegate>();
  kit::Application::shared().setDelegate(appDelegate_);
  kit::Application::shared().launch();
  window_ = appDelegate_->window();
  launchState_ = appDelegate_->appStatus();
  tester_ = std::make_unique<kit::ScreenTester>(window_);
  tester_->pump();
}

void Simulator::installLoopbackAnswers(const std::string& httpHost, const std::string& forumHost) {
  // Sample answers that name pages and pictures of the service itself write its address as
  // "{{HTTP_HOST}}" (and the forum site's as "{{FORUM_HOST}}"): it is known only once the service
  // has a port.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(sampleservice::defaultDataDir(), ec)) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find("{{HTTP_HOST}}") == std::string::npos) continue;
    auto document = kit::Value::parse(text, nullptr, false);
    if (!document.is_array()) continue;
    for (const auto& answer : document) {
      if (!answer.is_object() || !answer.contains("path") || !answer.contains("body")) continue;
      // Only the answers that name the service are given again, and only plain ones: an answer
      // with conditions keeps the form the service loaded, or its conditions would be lost.
      std::string body =
          answer["body"].is_string() ? answer["body"].get<std::string>() : answer["body"].dump();
      if (body.find("{{HTTP_HOST}}") == std::string::npos) continue;
      if (answer.contains("after") || answer.contains("form") || answer.contains("times") ||
          answer.contains("cookie"))
        continue;
      for (size_t at; (at = body.find("{{HTTP_HOST}}")) != std::string::npos;) body.replace(at, 13, httpHost);
      for (size_t at; (at = body.find("{{FORUM_HOST}}")) != std::string::npos;)
        body.replace(at, 14, forumHost);
      service_->on(answer.value("method", std::string("GET")), answer["path"].get<std::string>(),
                   answer["body"].is_string()
                       ? sampleservice::Answer{answer.value("status", 200),
                                               {{"Content-Type", "text/html; charset=utf-8"}},
                                               body}
                       : sampleservice::Answer::json(body, answer.value("status", 200)));
    }
  }
}

void Simulator::pass(double seconds) {
  // As on a phone, answers on their way come back while a few seconds pass: the clock moves in
  // quarter seconds, each once the work under way has ended. Work the built-in service holds back
  // (`hold`) does not count; other work that takes longer than the patience below (a stalled outside
  // service) no longer holds the clock up in this wait. The patience is generous, so that a loaded
  // machine answers in time.
  const auto settled = [this] { return kit::globalQueueTaskCount() <= exchangesHeld(); };
  const auto patience = service_ ? std::chrono::seconds(15) : std::chrono::seconds(1);
  bool patient = true;
  double left = std::max(0.0, seconds);
  for (;;) {
    if (patient) patient = kit::RunLoop::main().runUntil(settled, patience);
    const double step = std::min(left, 0.25);
    tester_->pump(step);
    left -= step;
    if (left <= 0) break;
  }
  if (patient) kit::RunLoop::main().runUntil(settled, patience);
  tester_->pump(0);
}

size_t Simulator::exchangesHeld() const {
  // Counted from the app's exchanges under way, not from the service's held requests: a request
  // whose client gave up (its time-out passed on the clock) is still held there, but no work of
  // the app waits for it any more; nor does an exchange past its time-out, which is about to end.
  if (!service_) return 0;
  size_t held = 0;
  for (const auto& exchange : kit::HttpClient::shared().exchangesInFlight()) {
    const auto url = kit::parseURL(exchange.url);
    if (!exchange.overdue && url && url->host == "127.0.0.1" &&
        (url->port == service_->httpPort() || url->port == service_->httpsPort()) &&
        service_->holds(exchange.method, url->path))
      ++held;
  }
  return held;
}

bool Simulator::fail(const std::string& message) {
  err_ << message << "\n";
  return false;
}

bool Simulator::waitUntil(const std::function<bool()>& done) {
  // Pages and answers arrive on other threads, and what they start may take its time on the clock:
  // as a person would, the script waits a little (up to 5 s on the clock). On a loaded machine the
  // same 5 s may take longer in real time, so the real-time limit is wider than the clock's.
  constexpr double kClockLimit = 5.0;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  double moved = 0;
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    if (tester_->pumpUntil(done, std::chrono::milliseconds(100))) return true;
    if (moved < kClockLimit) {
      pass(0.1);
      moved += 0.1;
    } else if (moved >= kClockLimit + 0.05) {
      return false;
    } else {
      // The clock has moved its share: only work already under way may still finish.
      const bool idle = kit::globalQueueTaskCount() <= exchangesHeld();
      if (idle) moved += 0.1;
    }
  }
  return true;
}

void Simulator::addCommands() {
  commands_["help"] = [this](const auto&) {
    out_ << help();
    return true;
  };
  commands_["quit"] = [this](const auto&) {
    quit_ = true;
    return true;
  };
  commands_["wait"] = [this](const std::vector<std::string>& args) {
    auto seconds = args.size() == 2 ? parseSeconds(args[1]) : std::nullopt;
    if (!seconds) return fail("usage: wait SECONDS");
    pass(*seconds);
    return true;
  };
  commands_["screen"] = [this](const auto&) {
    auto* top = seenController(*window_, *tester_);
    out_ << (top ? top->className() : std::string("(none)")) << " \"" << (top ? top->title() : "") << "\"\n";
    out_ << tester_->dump();
    return true;
  };
  commands_["tap"] = [this](const std::vector<std::string>& args) {
    const std::string target = restOfLine(line_);
    if (target.empty()) return fail("usage: tap TEXT | tap X,Y");
    if (auto point = args.size() == 2 ? parsePoint(args[1]) : std::nullopt) {
      const kit::Rect screen = window_->bounds();
      if (!screen.contains(*point))
        return fail("tap: " + args[1] + " is outside the " + kit::ScreenTester::formatNumber(screen.width()) +
                    " x " + kit::ScreenTester::formatNumber(screen.height()) + " screen");
      tester_->tapAt(*point);
    } else if (looksLikeSpacedPoint(target)) {
      return fail("tap: write a point as X,Y without spaces (" + target + ")");
    } else {
      // A person taps the first place showing the text, in tree order, once it shows and nothing
      // (a loading overlay) lies over it: they wait a little, as for `expect`.
      std::string problem;
      auto tapped = [&] {
        if (!tester_->isShown(target)) {
          problem = "no visible " + target + "\non the screen:\n" + tester_->dump();
          return false;
        }
        try {
          tester_->tap(kit::find::text(target).first());
          return true;
        } catch (const kit::ScreenTestFailure& failure) {
          problem = failure.what();
          return false;
        }
      };
      if (!waitUntil(tapped)) return fail(problem);
    }
    tester_->pump();
    return true;
  };
  commands_["focus"] = [this](const auto&) {
    const std::string target = restOfLine(line_);
    if (target.empty()) return fail("usage: focus TEXT");
    const auto field = kit::find::text(target).where(kit::find::editable());
    // As `tap` does, a person waits a little for the field to show and take the finger.
    std::string problem;
    bool refused = false;
    auto focused = [&] {
      if (!tester_->isShown(field)) {
        problem = "no visible field " + target + "\non the screen:\n" + tester_->dump();
        return false;
      }
      try {
        if (!tester_->focus(field.first())) {
          problem = "focus: " + target + " takes no input now";
          refused = true;
        }
        return true;
      } catch (const kit::ScreenTestFailure& failure) {
        problem = failure.what();
        return false;
      }
    };
    if (!waitUntil(focused) || refused) return fail(problem);
    tester_->pump();
    return true;
  };
  commands_["type"] = [this](const auto&) {
    const std::string text = restOfLine(line_);
    auto* responder = window_->firstResponder();
    if (!responder) return fail("type: no field is focused");
    kit::KeyboardType keyboard = kit::KeyboardType::Default;
    if (auto* field = dynamic_cast<kit::TextField*>(responder)) keyboard = field->keyboardType();
    if (auto* textView = dynamic_cast<kit::TextView*>(responder)) keyboard = textView->keyboardType();
    const auto listed = [](const std::vector<std::string>& keys) {
      std::string out;
      for (const auto& key : keys) out += (out.empty() ? "" : " ") + key;
      return out;
    };
    // Keys the field's keyboard does not have cannot be typed at all.
    std::vector<std::string> missing;
    for (const auto& key : kit::splitCodePoints(text)) {
      if (!kit::keyboardHasKey(keyboard, key)) missing.push_back(key);
    }
    if (!missing.empty())
      return fail("type: " + kit::keyboardName(keyboard) + " has no key for: " + listed(missing));
    // Key by key; what the field's own checks turn away is told, not hidden, and the script goes on.
    // A key counts as taken when the field took it or its text changed (a field that formats what
    // is typed, as a card number in groups, puts the text in itself).
    const auto shownText = [this] {
      auto* input = window_->firstResponder();
      if (auto* field = dynamic_cast<kit::TextField*>(input)) return field->text();
      if (auto* textView = dynamic_cast<kit::TextView*>(input)) return textView->text();
      return std::string();
    };
    std::vector<std::string> refused;
    for (const auto& key : kit::splitCodePoints(text)) {
      if (!window_->firstResponder()) break;
      const std::string before = shownText();
      if (tester_->type(key) == 0 && shownText() == before) refused.push_back(key);
    }
    if (!refused.empty()) out_ << "type: the field refused: " << listed(refused) << "\n";
    tester_->pump();
    return true;
  };
  // The keyboard's delete key, pressed COUNT times (1 by default) or until the field is empty.
  commands_["delete"] = [this](const std::vector<std::string>& args) {
    const std::string what = args.size() == 2 ? args[1] : "1";
    std::optional<int> count;
    if (what == "all") {
      count = -1;
    } else if (args.size() <= 2 && !what.empty() && what.size() <= 4 &&
               what.find_first_not_of("0123456789") == std::string::npos && std::stoi(what) > 0) {
      count = std::stoi(what);
    }
    if (!count) return fail("usage: delete [COUNT | all]");
    if (!window_->firstResponder()) return fail("delete: no field is focused");
    for (int pressed = 0; *count < 0 || pressed < *count; ++pressed) {
      if (!window_->firstResponder() || !tester_->deleteBackward()) break;
    }
    tester_->pump();
    return true;
  };
  commands_["expect"] = [this](const std::vector<std::string>& args) {
    const std::string text = restOfLine(line_);
    if (text.empty()) return fail("usage: expect TEXT | expect screen CLASS");
    if (args.size() == 2 && args[1] == "screen") return fail("usage: expect screen CLASS");
    const bool wantsScreen = args.size() == 3 && args[1] == "screen";
    auto topClassName = [this] {
      auto* top = seenController(*window_, *tester_);
      return top ? top->className() : std::string("(none)");
    };
    // A screen counts once it is drawn: it has appeared (its transition over) and shows. A screen
    // laid over another's view has no transition of its own: it counts once it shows.
    auto screenShows = [&] {
      auto* top = seenController(*window_, *tester_);
      if (!top || top->className() != args[2] || !top->isViewLoaded()) return false;
      const bool inChain = top == topController(window_->rootViewController().get(), *tester_);
      return (!inChain || top->isVisible()) && tester_->isVisible(*top->view());
    };
    auto holds = [&] { return wantsScreen ? screenShows() : tester_->isShown(text); };
    if (waitUntil(holds)) return true;
    auto* top = seenController(*window_, *tester_);
    const std::string topClass = topClassName();
    std::string problem = wantsScreen ? "expected screen " + args[2] + ", the top screen is " + topClass
                                      : "expected " + text + " to be visible";
    if (wantsScreen && topClass == args[2]) problem += ", but it is not on view (covered or still coming in)";
    out_ << topClass << " \"" << (top ? top->title() : "") << "\"\n" << tester_->dump();
    return fail(problem);
  };
  // `absent TEXT` fails while TEXT is still visible after the pending work has run: what a session
  // that ended must not leave on screen.
  commands_["absent"] = [this](const auto&) {
    const std::string text = restOfLine(line_);
    if (text.empty()) return fail("usage: absent TEXT");
    tester_->pump();
    if (!tester_->isShown(text)) return true;
    auto* top = seenController(*window_, *tester_);
    out_ << (top ? top->className() : std::string("(none)")) << "\n" << tester_->dump();
    return fail("expected " + text + " to be gone");
  };
  commands_["back"] = [this](const auto&) {
    // What the app has under way (a session change's screens coming and going) runs first, as a
    // person sees it before reaching for the arrow: the screens are judged as they then stand.
    pass(0);
    auto* chainTop = topController(window_->rootViewController().get(), *tester_);
    auto* nav = chainTop ? chainTop->navigationController() : nullptr;
    // A screen laid over the top one (a product's detail over home) is left by its own arrow.
    auto* top = seenController(*window_, *tester_);
    const bool laidOver = top != chainTop;
    // The root of a presented flow has a way back too: it closes the flow.
    const bool presented = nav && nav->presentingViewController();
    if (!laidOver && (!nav || (nav->viewControllers().size() < 2 && !presented)))
      return fail("back: nothing to go back to");
    auto* screen = dynamic_cast<XJNavBaseViewController*>(top);
    // What is laid over without an arrow of its own (the first-run guide) is no step back.
    if (laidOver && !(screen && screen->navigationBar() && screen->navigationBar()->leftButton()))
      return fail("back: nothing to go back to");
    if (screen) {
      // A person taps the arrow at the bar's left, if they can reach it: it runs the screen's own
      // way back (a button the screen set there included).
      auto arrow = screen->navigationBar() ? screen->navigationBar()->leftButton() : nullptr;
      std::string problem;
      auto tapped = [&] {
        if (!arrow || !tester_->isVisible(*arrow)) {
          problem = "back: there is no back arrow on the screen";
          return false;
        }
        try {
          tester_->tap(*arrow);
          return true;
        } catch (const kit::ScreenTestFailure& failure) {
          problem = std::string("back: the back arrow cannot be touched: ") + failure.what();
          return false;
        }
      };
      if (!waitUntil(tapped)) return fail(problem);
    } else {
      nav->popViewController(true);
    }
    tester_->pump(0.5);
    return true;
  };
  commands_["drag"] = [this](const std::vector<std::string>& args) {
    // Two points pan from one to the other; more draw one stroke through each in turn.
    std::vector<kit::Point> points;
    for (size_t i = 1; i < args.size(); ++i) {
      auto point = parsePoint(args[i]);
      if (!point) return fail("usage: drag X1,Y1 X2,Y2 [X3,Y3 ...]");
      points.push_back(*point);
    }
    if (points.size() < 2) return fail("usage: drag X1,Y1 X2,Y2 [X3,Y3 ...]");
    tester_->dragThrough(points);
    tester_->pump();
    return true;
  };
  commands_["shot"] = [this](const std::vector<std::string>& args) {
    if (args.size() != 2) return fail("usage: shot FILE.png");
    // A mistyped folder is said, not made.
    const std::filesystem::path file(args[1]);
    const auto folder = file.parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder))
      return fail("shot: there is no folder " + folder.string());
    kit::Error error;
    window_->layoutIfNeeded();
    if (!kit::writeViewPng(*window_, args[1], 2.0, &error))
      return fail("shot: " + error.localizedDescription);
    return true;
  };
  commands_["background"] = [this](const auto&) {
    kit::Application::shared().resignActive();
    kit::Application::shared().enterBackground();
    tester_->pump();
    return true;
  };
  commands_["foreground"] = [this](const std::vector<std::string>& args) {
    auto seconds = args.size() == 2 ? parseSeconds(args[1]) : std::nullopt;
    if (!seconds) return fail("usage: foreground SECONDS");
    pass(*seconds);
    kit::Application::shared().enterForeground();
    kit::Application::shared().becomeActive();
    tester_->pump();
    return true;
  };
  // What the camera and the album give: a photo file (queued for the next shot, or added to the
  // album), "denied" (no access), "cancel" (the next shot is cancelled) or "default".
  commands_["camera"] = [this](const std::vector<std::string>& args) {
    const auto& camera = kit::Camera::shared();
    const std::string what = args.size() > 1 ? args[1] : "";
    if (what == "denied") {
      camera->setAuthorizationStatus(kit::CaptureAccess::Denied);
    } else if (what == "cancel") {
      camera->queueCancel();
    } else if (what == "default") {
      camera->reset();
    } else if (what.empty() || args.size() > 2) {
      return fail("usage: camera PHOTO | denied | cancel | default");
    } else if (auto photo = kit::loadPicture(what)) {
      camera->queuePicture(photo);
    } else {
      return fail(unknownPhoto("camera", what, "usage: camera PHOTO | denied | cancel | default"));
    }
    return true;
  };
  commands_["album"] = [this](const std::vector<std::string>& args) {
    const auto& album = kit::PhotoAlbum::shared();
    const std::string what = args.size() > 1 ? args[1] : "";
    if (what == "denied") {
      album->setAuthorizationStatus(kit::CaptureAccess::Denied);
    } else if (what == "default") {
      album->reset();
    } else if (what.empty() || args.size() > 2) {
      return fail("usage: album PHOTO | denied | default");
    } else if (auto photo = kit::loadPicture(what)) {
      album->addPhoto(photo);
    } else {
      return fail(unknownPhoto("album", what, "usage: album PHOTO | denied | default"));
    }
    return true;
  };
  // The sample service's log: every request it received, "METHOD PATH", in arrival order; with a
  // method and path, fails unless such a request arrives within a few seconds.
  commands_["served"] = [this](const std::vector<std::string>& args) {
    if (!service_) return fail("served: the environment names the hosts, no built-in service");
    if (args.size() == 3) {
      auto arrived = [&] {
        for (const auto& request : service_->requests()) {
          if (request.method == args[1] && request.path == args[2]) return true;
        }
        return false;
      };
      if (!waitUntil(arrived)) return fail("served: no " + args[1] + " " + args[2] + " arrived");
      out_ << "served " << args[1] << " " << args[2] << "\n";
      return true;
    }
    if (args.size() != 1) return fail("usage: served [METHOD PATH]");
    for (const auto& request : service_->requests()) out_ << request.method << " " << request.path << "\n";
    return true;
  };
  // `mark` notes how many requests the sample service has received; `unserved METHOD PATH` fails if
  // such a request arrived since (a poll or follow-up that should have stopped).
  commands_["mark"] = [this](const auto&) {
    if (!service_) return fail("mark: the environment names the hosts, no built-in service");
    marked_.clear();
    for (const auto& request : service_->requests()) marked_.push_back(request.method + " " + request.path);
    return true;
  };
  commands_["unserved"] = [this](const std::vector<std::string>& args) {
    if (!service_ || args.size() != 3)
      return fail("usage: unserved METHOD PATH (after mark, with the built-in service)");
    const std::string wanted = args[1] + " " + args[2];
    const auto log = service_->requests();
    const auto now = std::count_if(log.begin(), log.end(),
                                   [&](const auto& r) { return r.method + " " + r.path == wanted; });
    if (now > std::count(marked_.begin(), marked_.end(), wanted))
      return fail("unserved: " + wanted + " arrived since the mark");
    return true;
  };
  // Answers of the sample service to one method and path wait until `release` (a slow server).
  // With a store's name instead, another process holds that store of the device until `release`
  // names it (a hung process).
  commands_["hold"] = [this](const std::vector<std::string>& args) {
    if (args.size() == 2 && isHoldable(args[1])) {
      if (!holdStore(args[1])) return false;
      tester_->pump();
      return true;
    }
    if (!service_ || args.size() < 3)
      return fail("usage: hold METHOD PATH (with the built-in service) | hold keychain|store|settings");
    service_->stall(args[1], args[2]);
    return true;
  };
  commands_["release"] = [this](const std::vector<std::string>& args) {
    if (args.size() > 2) return fail("usage: release [keychain|store|settings]");
    if (args.size() == 2) {
      if (!releaseStore(args[1])) return false;
    } else if (service_) {
      service_->releaseStalled();
    }
    tester_->pump();
    return true;
  };
  // The device's network: "off" takes it away (what the screens read says so, and every request
  // fails as it would with no route out), "on" gives it back.
  commands_["network"] = [this](const std::vector<std::string>& args) {
    const std::string what = args.size() == 2 ? args[1] : "";
    if (what != "off" && what != "on") return fail("usage: network off | on");
    const bool off = what == "off";
    kit::Reachability::forceFlags(off ? std::optional<std::optional<uint32_t>>(std::optional<uint32_t>(0u))
                                      : std::nullopt);
    kit::HttpClient::shared().setOffline(off);
    tester_->pump();
    return true;
  };
  // Turns the phone: the screens hear of it, and the interface turns where the screen in front
  // allows it (the app itself stays portrait).
  commands_["turn"] = [this](const std::vector<std::string>& args) {
    kit::DeviceOrientation orientation{};
    if (args.size() != 2 || !kit::deviceOrientationFromName(args[1].c_str(), orientation))
      return fail("usage: turn portrait|upside-down|landscape-left|landscape-right|face-up|face-down");
    kit::setDeviceOrientation(orientation);
    tester_->pump();
    return true;
  };
  // A set of sample answers (a folder of the packaged answers' "sets") replaces the service's
  // answers for the paths it names, as a service whose content has changed.
  commands_["answers"] = [this](const std::vector<std::string>& args) {
    const std::string name = args.size() == 2 ? args[1] : "";
    const bool plainName =
        !name.empty() && name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") == std::string::npos;
    const auto folder = sampleservice::defaultDataDir() / "sets" / name;
    if (!service_ || !plainName || !std::filesystem::is_directory(folder))
      return fail("usage: answers SET (a folder of " + (sampleservice::defaultDataDir() / "sets").string() +
                  ", with the built-in service)");
    if (!service_->loadAnswers(folder)) return fail("answers: " + service_->lastError());
    return true;
  };
  commands_["notify"] = [this](const auto&) {
    const std::string text = restOfLine(line_);
    // The one JSON reader, with its depth limit: a script line is outside text too.
    auto parsed = kit::parseJsonObject(text);
    if (!parsed) return fail("usage: notify JSON (an object)");
    const kit::Value& payload = *parsed;
    kit::Application::shared().receiveRemoteNotification(payload);
    kit::NotificationCenter::defaultCenter().post(kRemoteNotificationReceived, {}, payload);
    tester_->pump();
    return true;
  };
}

bool Simulator::execute(const std::string& line) {
  const auto words = splitWords(line);
  if (words.empty() || words[0][0] == '#') return true;
  line_ = line;
  auto it = commands_.find(words[0]);
  if (it == commands_.end()) {
    err_ << "unknown command: " << words[0] << " (try help)\n";
    return false;
  }
  return it->second(words);
}

int Simulator::run(std::istream& in, bool stopOnError, bool prompt) {
  int status = 0;
  const auto ask = [&] {
    if (prompt && !quit_) out_ << "kestrova> " << std::flush;
  };
  ask();
  for (std::string line; !quit_ && std::getline(in, line); ask()) {
    if (!execute(line)) {
      status = 1;
      if (stopOnError) break;
    }
  }
  // A script run fails when a screen asked for a picture the package lacks.
  if (const auto missing = kit::missingImages(); stopOnError && !missing.empty()) {
    err_ << "kestrova: pictures asked for but not packaged:";
    for (const auto& name : missing) err_ << " " << name;
    err_ << "\n";
    status = 1;
  }
  return status;
}

}  // namespace kestrova::sim
