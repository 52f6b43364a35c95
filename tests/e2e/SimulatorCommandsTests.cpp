// The simulator's commands as a person at the terminal meets them: what each says when it cannot
// do what was asked. One simulator (the app on a fresh device, the sample service on loopback)
// serves every case, as a terminal session would.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "base/XJMenuFrameController.h"
#include "kit/device/DeviceOrientation.h"
#include "kit/dispatch/Dispatch.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/HttpRequest.h"
#include "kit/security/Keychain.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TextField.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"
#include "lock-holder/LockHolder.h"
#include "platform/Orbitra.h"
#include "session/CoreDataHelper.h"
#include "sim/Simulator.h"
#include "social/VRSocialBaseViewController.h"
#include "social/VRSocialShareEditViewController.h"
#include "social/VRSocialUserInfo.h"
#include "social/bridges/OrbitraShare.h"
#include "support/TestSupport.h"

namespace {

class SimulatorCommandsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testsupport::TempDir();
    kestrova::sim::Options options;
    options.dataDir = folder_->path() / "device";
    simulator_ = new kestrova::sim::Simulator(options, out_, err_);
    ASSERT_TRUE(simulator_->start()) << err_.str();
  }
  static void TearDownTestSuite() {
    delete simulator_;
    delete folder_;
  }
  // Each test starts past the launch animation, on the first-run guide or where the tests before it
  // left the app, so that it meets the same app run alone as after the others.
  void SetUp() override { ASSERT_TRUE(run("wait 2").ok); }

  // Runs one line; returns whether it succeeded, with what it printed and reported.
  struct Outcome {
    bool ok;
    std::string out;
    std::string err;
  };
  static Outcome run(const std::string& line) {
    out_.str({});
    err_.str({});
    const bool ok = simulator_->execute(line);
    return Outcome{ok, out_.str(), err_.str()};
  }

  // Home, past the first-run guide if it is still up.
  static void toHome() {
    if (run("screen").out.rfind("KTUserGuideViewController ", 0) == 0) {
      for (int page = 0; page < 3; ++page) {
        ASSERT_TRUE(run("drag 300,300 20,300").ok);
        ASSERT_TRUE(run("wait 1").ok);
      }
      ASSERT_TRUE(run("tap 马上理财").ok);
    }
    ASSERT_TRUE(run("expect screen KTHomeViewController").ok);
  }

  // A page of test controls laid over the whole window, in front of the app (the way the guide is).
  static std::shared_ptr<kit::View> addPage() {
    auto window = kit::Window::keyWindow();
    auto page = std::make_shared<kit::View>(window->bounds());
    page->setBackgroundColor(kit::Color::white());
    window->addSubview(page);
    return page;
  }

  static inline std::ostringstream out_;
  static inline std::ostringstream err_;
  static inline testsupport::TempDir* folder_ = nullptr;
  static inline kestrova::sim::Simulator* simulator_ = nullptr;
};

TEST_F(SimulatorCommandsTest, EachMistakeSaysWhatWentWrong) {
  struct Case {
    const char* line;
    const char* says;
  };
  const Case cases[] = {
      {"tap", "usage: tap TEXT | tap X,Y"},
      {"tap 500,900", "tap: 500,900 is outside the 320 x 568 screen"},
      {"tap -1,20", "tap: -1,20 is outside the 320 x 568 screen"},
      {"tap 10, 20", "tap: write a point as X,Y without spaces (10, 20)"},
      {"tap 10 ,20", "tap: write a point as X,Y without spaces (10 ,20)"},
      {"focus", "usage: focus TEXT"},
      {"type 123", "type: no field is focused"},
      {"wait", "usage: wait SECONDS"},
      {"wait soon", "usage: wait SECONDS"},
      {"wait -1", "usage: wait SECONDS"},
      {"drag 10,10", "usage: drag X1,Y1 X2,Y2"},
      {"drag 10,10 20, 30", "usage: drag X1,Y1 X2,Y2"},
      {"shot", "usage: shot FILE.png"},
      {"foreground", "usage: foreground SECONDS"},
      {"notify [1]", "usage: notify JSON (an object)"},
      {"camera film", "usage: camera PHOTO | denied | cancel | default"},
      {"camera nosuch.png", "camera: there is no photo nosuch.png"},
      {"album film", "usage: album PHOTO | denied | default"},
      {"album photos/nosuch.jpg", "album: there is no photo photos/nosuch.jpg"},
      {"shot no-such-folder/a.png", "shot: there is no folder no-such-folder"},
      {"delete", "delete: no field is focused"},
      {"delete soon", "usage: delete [COUNT | all]"},
      {"delete 0", "usage: delete [COUNT | all]"},
      {"hold GET", "usage: hold METHOD PATH"},
      {"hold pantry", "usage: hold METHOD PATH (with the built-in service) | hold keychain|store|settings"},
      {"release pantry", "usage: release [keychain|store|settings]"},
      {"release store now", "usage: release [keychain|store|settings]"},
      {"release keychain", "release: keychain is not held"},
      {"release settings", "release: settings is not held"},
      {"turn", "usage: turn portrait|upside-down|landscape-left|landscape-right|face-up|face-down"},
      {"turn sideways", "usage: turn portrait|upside-down|landscape-left|landscape-right|face-up|face-down"},
      {"expect", "usage: expect TEXT | expect screen CLASS"},
      {"expect screen", "usage: expect screen CLASS"},
      {"frobnicate", "unknown command: frobnicate (try help)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto outcome = run(c.line);
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
  }
}

TEST_F(SimulatorCommandsTest, HelpListsTheCommandsAsTheOptionDoes) {
  const auto outcome = run("help");
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.out, kestrova::sim::Simulator::help());
  // The visibility rule as the README gives it: partly covered texts read as what shows, animations
  // as drawn; nothing of the older rule, under which a partly covered text read whole.
  EXPECT_EQ(outcome.out.find("not wholly under an opaque"), std::string::npos);
  for (const char* rule : {"as drawn at that moment", "where the clock has it", "reads as what shows of it",
                           "the one a person sees"}) {
    EXPECT_NE(outcome.out.find(rule), std::string::npos) << rule;
  }
  for (const char* command : {"screen", "tap TEXT", "focus TEXT", "back", "drag", "wait SECONDS", "shot",
                              "notify JSON", "turn POSITION", "expect screen CLASS", "hold STORE",
                              "release STORE", "--hold STORE", "help", "quit"}) {
    EXPECT_NE(outcome.out.find(command), std::string::npos) << command;
  }
}

TEST_F(SimulatorCommandsTest, ATerminalSessionPromptsForEachCommand) {
  std::istringstream in("help\nquit\nscreen\n");
  std::ostringstream out, err;
  kestrova::sim::Simulator terminal(kestrova::sim::Options{}, out, err);
  // Not started: help and quit need no app; the line after quit is never read.
  EXPECT_EQ(terminal.run(in, false, true), 0);
  EXPECT_EQ(out.str(), "kestrova> " + kestrova::sim::Simulator::help() + "kestrova> ");
}

TEST_F(SimulatorCommandsTest, TextsUnderAnOpaqueViewCannotBeExpectedNorTapped) {
  auto page = addPage();
  auto label = std::make_shared<kit::Label>(kit::Rect(20, 100, 200, 20));
  label->setText("盖住的字");
  page->addSubview(label);
  EXPECT_TRUE(run("expect 盖住的字").ok);
  auto cover = addPage();
  const auto expected = run("expect 盖住的字");
  EXPECT_FALSE(expected.ok);
  EXPECT_NE(expected.err.find("expected 盖住的字 to be visible"), std::string::npos) << expected.err;
  EXPECT_EQ(expected.out.find("盖住的字"), std::string::npos) << expected.out;
  EXPECT_FALSE(run("tap 盖住的字").ok);
  cover->removeFromSuperview();
  page->removeFromSuperview();
}

TEST_F(SimulatorCommandsTest, ADisabledButtonSaysItIsDisabled) {
  auto page = addPage();
  auto button = std::make_shared<kit::Button>(kit::Rect(20, 200, 200, 44));
  button->setTitle("下一步");
  button->setEnabled(false);
  page->addSubview(button);
  const auto outcome = run("tap 下一步");
  EXPECT_FALSE(outcome.ok);
  EXPECT_NE(outcome.err.find("tap: Button \"下一步\" 20,200,200,44 is disabled"), std::string::npos)
      << outcome.err;
  EXPECT_EQ(outcome.err.find("would reach"), std::string::npos) << outcome.err;
  page->removeFromSuperview();
}

TEST_F(SimulatorCommandsTest, TypingKeepsToTheKeyboardAndSaysWhatTheFieldRefused) {
  auto page = addPage();
  auto code = std::make_shared<kit::TextField>(kit::Rect(20, 100, 200, 40));
  code->setPlaceholder("短信验证码");
  code->setKeyboardType(kit::KeyboardType::NumberPad);
  page->addSubview(code);
  ASSERT_TRUE(run("focus 短信验证码").ok);

  const auto letters = run("type 12ab34");
  EXPECT_FALSE(letters.ok);
  EXPECT_NE(letters.err.find("type: the number pad has no key for: a b"), std::string::npos) << letters.err;
  EXPECT_EQ(code->text(), "");

  // The field's own check (six digits at most) turns the rest away, and the simulator says so.
  struct SixDigits : kit::TextFieldDelegate {
    bool textFieldShouldChangeCharacters(kit::TextField& field, kit::TextRange,
                                         const std::string& added) override {
      return kit::utf16Length(field.text()) + kit::utf16Length(added) <= 6;
    }
  };
  auto limit = std::make_shared<SixDigits>();
  code->setDelegate(limit);
  const auto digits = run("type 12345678");
  EXPECT_TRUE(digits.ok) << digits.err;
  EXPECT_EQ(code->text(), "123456");
  EXPECT_NE(digits.out.find("type: the field refused: 7 8"), std::string::npos) << digits.out;
  code->resignFirstResponder();
  page->removeFromSuperview();
}

TEST_F(SimulatorCommandsTest, DeleteTakesTypedTextAway) {
  auto page = addPage();
  auto field = std::make_shared<kit::TextField>(kit::Rect(20, 100, 200, 40));
  field->setPlaceholder("金额");
  page->addSubview(field);
  ASSERT_TRUE(run("focus 金额").ok);
  ASSERT_TRUE(run("type 12345").ok);
  EXPECT_TRUE(run("delete").ok);
  EXPECT_EQ(field->text(), "1234");
  EXPECT_TRUE(run("delete 2").ok);
  EXPECT_EQ(field->text(), "12");
  EXPECT_TRUE(run("delete 9").ok);  // no more than there is
  EXPECT_EQ(field->text(), "");
  ASSERT_TRUE(run("type 88").ok);
  EXPECT_TRUE(run("delete all").ok);
  EXPECT_EQ(field->text(), "");
  EXPECT_TRUE(run("expect 金额").ok);
  field->resignFirstResponder();
  page->removeFromSuperview();
}

TEST_F(SimulatorCommandsTest, TheTopScreenIsTheOneAPersonSees) {
  // A screen laid over the window, as the launch animation is: it is the one on top, and the
  // screen under it is not.
  const auto under = run("screen");
  ASSERT_TRUE(under.ok);
  const std::string underClass = under.out.substr(0, under.out.find(' '));
  struct CoverScreen : kit::ViewController {};
  auto cover = std::make_shared<CoverScreen>();
  cover->view()->setFrame(kit::Window::keyWindow()->bounds());
  cover->view()->setBackgroundColor(kit::Color::white());
  kit::Window::keyWindow()->addSubview(cover->view());
  const auto covered = run("screen");
  EXPECT_EQ(covered.out.rfind(cover->className() + " ", 0), 0u) << covered.out;
  EXPECT_FALSE(run("expect screen " + underClass).ok);
  EXPECT_TRUE(run("expect screen " + cover->className()).ok);
  // Half covered, the screen under it is still the one a person sees.
  cover->view()->setFrame(kit::Rect(0, 300, 320, 268));
  EXPECT_EQ(run("screen").out.rfind(underClass + " ", 0), 0u);
  cover->view()->removeFromSuperview();
  EXPECT_TRUE(run("expect screen " + underClass).ok);
}

TEST_F(SimulatorCommandsTest, BackTapsTheArrowAndFailsWhenItCannotBeTouched) {
  EXPECT_FALSE(run("back").ok);  // the root screen has no way back
  // Through the first-run guide to the notice centre.
  for (int page = 0; page < 3; ++page) {
    ASSERT_TRUE(run("drag 300,300 20,300").ok);
    ASSERT_TRUE(run("wait 1").ok);
  }
  ASSERT_TRUE(run("tap 马上理财").ok);
  ASSERT_TRUE(run("expect screen KTHomeViewController").ok);
  ASSERT_TRUE(run("tap 300,42").ok);
  ASSERT_TRUE(run("expect screen KTNoticeCenterViewController").ok);

  // Something that takes touches over the bar (a progress overlay): no person reaches the arrow.
  auto blocker = std::make_shared<kit::View>(kit::Rect(0, 0, 320, 568));
  kit::Window::keyWindow()->addSubview(blocker);
  const auto blocked = run("back");
  EXPECT_FALSE(blocked.ok);
  EXPECT_NE(blocked.err.find("back: the back arrow cannot be touched"), std::string::npos) << blocked.err;
  EXPECT_TRUE(run("expect screen KTNoticeCenterViewController").ok);

  blocker->removeFromSuperview();
  EXPECT_TRUE(run("back").ok);
  EXPECT_TRUE(run("expect screen KTHomeViewController").ok);

  // A project's detail is laid over home, not pushed: back leaves it by its own arrow.
  ASSERT_TRUE(run("tap 消费金融").ok);
  ASSERT_TRUE(run("tap 山间咖啡馆").ok);
  ASSERT_TRUE(run("wait 1").ok);
  const auto detail = run("screen").out;
  ASSERT_EQ(detail.rfind("KTHomeViewController", 0), std::string::npos) << detail;
  EXPECT_TRUE(run("back").ok);
  ASSERT_TRUE(run("wait 1").ok);
  EXPECT_TRUE(run("expect screen KTHomeViewController").ok);
  EXPECT_FALSE(run("back").ok);  // home again: the root screen
}

// A screen the app is about to push (its work waits on the main queue, as a session change's screens
// do): `back` lets that work run first and goes back from the screen as it then stands, rather than
// finding nothing to go back to while the arrow is about to be drawn.
TEST_F(SimulatorCommandsTest, BackLetsTheAppsPendingWorkRunFirst) {
  toHome();
  if (HasFatalFailure()) return;
  auto nav =
      std::dynamic_pointer_cast<kit::NavigationController>(kit::Window::keyWindow()->rootViewController());
  ASSERT_NE(nav, nullptr);
  const size_t depth = nav->viewControllers().size();
  struct PushedScreen : kit::ViewController {};
  auto pushed = std::make_shared<PushedScreen>();
  pushed->view()->setBackgroundColor(kit::Color::white());
  kit::mainQueue().async([nav, pushed] { nav->pushViewController(pushed, false); });

  const auto back = run("back");
  EXPECT_TRUE(back.ok) << back.err;
  ASSERT_TRUE(run("wait 1").ok);
  EXPECT_EQ(nav->viewControllers().size(), depth);
  EXPECT_TRUE(run("expect screen KTHomeViewController").ok);
}

// A screen sliding in over the open side menu, as the menu's header and rows bring one in: once it
// covers more of the screen than the menu still shows, it is the one named, as the listing shows it,
// before the slide ends.
TEST_F(SimulatorCommandsTest, WhileTheMenuSlidesTheScreenNamedIsTheOneThatShowsMore) {
  toHome();
  if (HasFatalFailure()) return;
  auto* nav = dynamic_cast<kit::NavigationController*>(kit::Window::keyWindow()->rootViewController().get());
  ASSERT_NE(nav, nullptr);
  auto frame = std::dynamic_pointer_cast<kestrova::XJMenuFrameController>(nav->viewControllers().front());
  ASSERT_NE(frame, nullptr);
  const auto home = frame->centerViewController();
  ASSERT_TRUE(run("drag 10,300 250,300").ok);
  ASSERT_TRUE(run("wait 0.5").ok);
  ASSERT_TRUE(run("expect screen UserCenterController").ok);

  struct SlidInScreen : kit::ViewController {};
  auto slid = std::make_shared<SlidInScreen>();
  slid->view()->setBackgroundColor(kit::Color::white());
  auto label = std::make_shared<kit::Label>(kit::Rect(160, 300, 120, 20));
  label->setText("滑入的屏");
  slid->view()->addSubview(label);
  frame->replaceCenterViewControllerWithViewController(slid);
  // The centre leaves (0.25 s), the new one comes back over the menu (0.3 s): most of the way now.
  ASSERT_TRUE(run("wait 0.5").ok);
  ASSERT_EQ(frame->state(), kestrova::XJMenuFrameController::Closing) << "the slide has ended";
  const auto sliding = run("screen");
  EXPECT_EQ(sliding.out.rfind(slid->className() + " ", 0), 0u) << sliding.out;
  EXPECT_NE(sliding.out.find("滑入的屏"), std::string::npos) << sliding.out;
  EXPECT_TRUE(run("expect screen " + slid->className()).ok);
  ASSERT_TRUE(run("wait 1").ok);
  EXPECT_EQ(run("screen").out.rfind(slid->className() + " ", 0), 0u);

  // Home in the centre again, as the other cases expect.
  frame->replaceCenterViewControllerWithViewController(home);
  ASSERT_TRUE(run("wait 1").ok);
  EXPECT_TRUE(run("expect screen KTHomeViewController").ok);
}

}  // namespace

// No control of the app opens sharing: the test opens the share screens the way the app's share
// module is asked to, then turns the phone with the simulator's command.
TEST_F(SimulatorCommandsTest, TurningThePhoneOnAShareScreen) {
  auto share = std::dynamic_pointer_cast<orbitra::OrbitraShare>(orbitra::Orbitra::getShare());
  ASSERT_NE(share, nullptr) << "the app installs the share module at start-up";
  orbitra::OrbitraShareContent content;
  content.url = "https://k.example/product/7";
  content.title = "稳健理财";
  content.description = "我在看这只产品";
  int cancels = 0;

  // The menu: the phone turns, the app's share screens stay upright and stay open.
  share->showShareMenuWithShareContent(
      content, std::vector<std::string>{"copy", "sms", "email"}, 2, false, nullptr, [&] { ++cancels; },
      [](int, const std::string&) {}, [](const kit::Value&) {});
  ASSERT_TRUE(run("wait 1").ok);
  auto menu = social::VRSocialBaseViewController::currentScreen();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(run("turn landscape-left").ok);
  EXPECT_EQ(kit::deviceOrientation(), kit::DeviceOrientation::LandscapeLeft);
  EXPECT_EQ(kit::Application::shared().statusBarOrientation(), 1);
  EXPECT_EQ(social::VRSocialBaseViewController::currentScreen(), menu);
  menu->close(false);
  ASSERT_TRUE(run("wait 1").ok);

  // The compose sheet: a turn takes its pop-up tip away.
  auto token = std::make_shared<social::VRSocialUserInfo>();
  token->storeTokenInfo({{"access_token", "AT"}, {"expires_in", 3600}, {"session_key", "SK"}, {"session_secret", "SS"}});
  social::VRSocialUserVector::defaultUserVector()->updateUserInfo(token, "sinaweibo");
  share->showEditViewWithPlatform(std::string("sinaweibo"), content, 2, false, [&] { ++cancels; },
                                  [](int, const std::string&) {}, [](const kit::Value&) {});
  ASSERT_TRUE(run("wait 1").ok);
  auto compose = std::dynamic_pointer_cast<social::VRSocialShareEditViewController>(
      social::VRSocialBaseViewController::currentScreen());
  ASSERT_NE(compose, nullptr);
  compose->editView()->showInputLimitTip();
  ASSERT_TRUE(run("wait 0.5").ok);
  EXPECT_EQ(compose->editView()->popTips().size(), 1u);
  EXPECT_TRUE(run("turn portrait").ok);
  EXPECT_TRUE(compose->editView()->popTips().empty());
  EXPECT_EQ(social::VRSocialBaseViewController::currentScreen(), compose);
  compose->close(false);
  ASSERT_TRUE(run("wait 1").ok);
  social::VRSocialUserVector::defaultUserVector()->clearUserInfoWithPlatformType("sinaweibo");
}

// A client gives up on an answer the service holds (its time-out passes on the clock) and its work
// goes on: `wait` waits for that work, as it waits for any, though the service still holds the
// request. Then a second hold while the first is still held: the app's other requests go on.
TEST_F(SimulatorCommandsTest, AWaitWaitsForWorkWhoseHeldAnswerItsClientGaveUpOn) {
  const std::string base = std::string("https://") + std::getenv("KESTROVA_HTTPS_HOST");
  ASSERT_TRUE(run("hold GET /held-for-a-test").ok);
  auto gaveUp = std::make_shared<std::atomic<bool>>(false);
  auto workDone = std::make_shared<std::atomic<bool>>(false);
  kit::globalQueue().async([base, gaveUp, workDone] {
    auto request = kit::HttpRequest::make(base + "/held-for-a-test");
    request->setCAFile(std::getenv("KESTROVA_CA_FILE"));
    request->setTimeout(1);
    request->startSynchronous();
    *gaveUp = request->error().has_value();
    // Work that takes its time once the answer is given up on (a page read from the cache, say).
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    *workDone = true;
  });
  ASSERT_TRUE(run("wait 3").ok);
  EXPECT_TRUE(*gaveUp);
  EXPECT_TRUE(*workDone) << "the wait ended while work was still under way";

  // Still held, its client gone: another exchange with the service is answered.
  auto other = kit::HttpRequest::make(base + "/no-such-page");
  other->setCAFile(std::getenv("KESTROVA_CA_FILE"));
  other->startAsynchronous();
  ASSERT_TRUE(run("wait 1").ok);
  EXPECT_EQ(other->responseStatusCode(), 404);
  ASSERT_TRUE(run("release").ok);
  ASSERT_TRUE(run("wait 1").ok);
}

namespace {

// Whether another process holds `file`'s lock of `kind` now (a lock of this process does not count).
bool heldElsewhere(const std::filesystem::path& file, lockholder::LockHolder::Kind kind) {
  const int fd = ::open(file.c_str(), O_RDWR);
  if (fd < 0) return false;
  bool held = false;
  if (kind == lockholder::LockHolder::Kind::flock) {
    held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!held) ::flock(fd, LOCK_UN);
  } else {
    struct flock bytes {};
    bytes.l_type = F_WRLCK;
    bytes.l_whence = SEEK_SET;
    bytes.l_start = lockholder::LockHolder::kSqlitePendingByte;
    bytes.l_len = 2 + lockholder::LockHolder::kSqliteSharedSize;
    held = ::fcntl(fd, F_GETLK, &bytes) == 0 && bytes.l_type == F_WRLCK && bytes.l_pid != ::getpid();
  }
  ::close(fd);
  return held;
}

}  // namespace

// `hold STORE` has another process hold the very file, and kind of lock, the app's store uses (the
// one the tests hold): until `release STORE`, and once at a time.
TEST_F(SimulatorCommandsTest, HoldAndReleaseAStoreOfTheDevice) {
  using Kind = lockholder::LockHolder::Kind;
  struct Case {
    const char* name;
    std::filesystem::path file;
    Kind kind;
  };
  const Case cases[] = {
      {"keychain", kit::Keychain::shared().folder() / kit::Keychain::kFileName, Kind::sqlite},
      {"store", kestrova::CoreDataHelper::storePath(), Kind::sqlite},
      {"settings", kit::UserDefaults::lockPath(kit::UserDefaults::standard().path()), Kind::flock},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(heldElsewhere(c.file, c.kind));
    const auto held = run(std::string("hold ") + c.name);
    ASSERT_TRUE(held.ok) << held.err;
    EXPECT_TRUE(heldElsewhere(c.file, c.kind));
    const auto again = run(std::string("hold ") + c.name);
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.err, std::string("hold: ") + c.name + " is already held\n");
    EXPECT_TRUE(heldElsewhere(c.file, c.kind)) << "a second hold lets go of nothing";
    ASSERT_TRUE(run(std::string("release ") + c.name).ok);
    EXPECT_FALSE(heldElsewhere(c.file, c.kind));
    const auto twice = run(std::string("release ") + c.name);
    EXPECT_FALSE(twice.ok);
    EXPECT_EQ(twice.err, std::string("release: ") + c.name + " is not held\n");
  }
  // The service's held answers are let go by a bare `release`, as before.
  EXPECT_TRUE(run("release").ok);
}
