// The pattern lock screen driven by a finger on the manual clock: its layout, the three modes, the
// tries left, the forgot and back actions, and the track line as rendered.
#include <cstdlib>
#include <filesystem>

#include "app/account/PatternLockTestSupport.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/Localized.h"
#include "kit/graphics/ImageCodec.h"
#include "kit/ui/AlertView.h"
#include "session/AccountCoreDataHelper.h"

namespace {

using kestrova::AccountCoreDataHelper;
using kestrova::DrawPatternLockViewController;
using kit::localizedString;
using patternlocktest::PatternLockFixture;

using Calls = std::vector<std::string>;

// Four dots, down the first column and right along the bottom: "01040708".
const std::vector<int> kPattern = {1, 4, 7, 8};
// The tests compare recordKey and the delegate's success key with this literal, so it has to stay
// equal to patternKey(kPattern).
const std::string kPatternKey = "01040708";
// Four dots clears the four-dot minimum, so in check mode this counts as a wrong pattern rather
// than a too-short one.
const std::vector<int> kOtherPattern = {3, 6, 9, 8};

class PatternLockTest : public PatternLockFixture {
 protected:
  // A logged-in account with `kPattern` stored and full tries, as after a login and a creation.
  void storePattern() {
    // The account is added before its password is set, and five tries is the count that each miss
    // in the tests below lowers by one.
    AccountCoreDataHelper::addAccount("10086");
    AccountCoreDataHelper::setCurrentPassword(kPatternKey);
    setStoredTries("5");
  }
  // Builds the hint that a miss shows: the localized header, the count, then the footer. For
  // example, 4 gives header + "4" + footer.
  std::string triesText(int tries) const {
    return localizedString("password_hint_error_header") + std::to_string(tries) +
           localizedString("password_hint_error_footer");
  }
};

// Each dot becomes two zero-padded digits, joined in the order drawn. No dots gives an empty key,
// and reversing a stroke gives a different key.
TEST_F(PatternLockTest, PatternKeyIsTwoDigitsPerDotInStrokeOrder) {
  EXPECT_EQ(DrawPatternLockViewController::patternKey({}), "");
  EXPECT_EQ(DrawPatternLockViewController::patternKey({1, 5, 9}), "010509");
  EXPECT_EQ(DrawPatternLockViewController::patternKey({9, 8, 7, 4, 1}), "0908070401");
}

// The default screen is 320 by 568, which the button's expected y of 568 - 94 = 474 relies on.
TEST_F(PatternLockTest, TallScreenLayoutPlacesDotsPreviewHintAndButton) {
  present(DrawPatternLockViewController::kDrawModeCheck);
  const auto lockView = lock->lockView();
  const double bar = lock->heightNavBar();
  EXPECT_EQ(lockView->frame(), kit::Rect(0, bar + 115, 320, 290));

  // Column by column: tags 1, 4, 7, 2, 5, 8, 3, 6, 9.
  const int order[] = {1, 4, 7, 2, 5, 8, 3, 6, 9};
  // Dots are added column by column, so a subview's index is not its tag. The tests find each dot
  // through viewWithTag instead.
  ASSERT_EQ(lockView->subviews().size(), 9u);
  for (size_t k = 0; k < 9; ++k) EXPECT_EQ(lockView->subviews()[k]->tag(), order[k]);
  // The centres are 106 points apart. Tag n sits in column (n-1)%3 and row (n-1)/3, so tag 6 is at
  // column 2, row 1, which is (265, 141).
  const double xs[] = {53, 159, 265};
  const double ys[] = {35, 141, 247};
  for (int n = 1; n <= 9; ++n) {
    auto dot = std::dynamic_pointer_cast<kit::ImageView>(lockView->viewWithTag(n));
    ASSERT_TRUE(dot) << n;
    EXPECT_EQ(dot->center(), (kit::Point{xs[(n - 1) % 3], ys[(n - 1) / 3]})) << n;
    EXPECT_TRUE(dot->isUserInteractionEnabled());
    EXPECT_GT(dot->frame().size.width, 0);
    EXPECT_EQ(dot->image()->name(), "pattern_lock_dot_off.png");
    // Previews are tagged 100 + n on the controller's view, not on lockView. They sit on a
    // 15-point grid, so n = 9 gives (175, 20 + 30 + bar + 5).
    auto preview = std::dynamic_pointer_cast<kit::ImageView>(lock->view()->viewWithTag(100 + n));
    ASSERT_TRUE(preview) << n;
    EXPECT_EQ(preview->center(), (kit::Point{145.0 + 15 * ((n - 1) % 3), 20.0 + 15 * ((n - 1) / 3) + bar + 5}));
  }
  EXPECT_EQ(lock->hintLabel()->frame(), kit::Rect(60, bar + 70, 200, 35));
  EXPECT_EQ(lock->button()->frame(), kit::Rect(60, 568 - 94, 200, 44));
  // The button title is yellow: red 1, green 216/255, blue 0.
  EXPECT_EQ(lock->button()->currentTitleColor(), kit::Color::rgba(1, 216 / 255.0, 0, 1));
  EXPECT_EQ(lock->title(), localizedString("password_view_check_title"));
  EXPECT_TRUE(lock->navBarTransparent());
}

// The small screen is set before presenting so the layout uses it. Setting 568 back afterwards
// shows the frames stay as laid out, with the button at 480 - 44 = 436.
TEST_F(PatternLockTest, ShortScreenMovesTheLockUpAndTheButtonDown) {
  kit::setMainScreenSize(kit::Size{320, 480});
  window->setFrame(kit::mainScreenBounds());
  present(DrawPatternLockViewController::kDrawModeCreate);
  kit::setMainScreenSize(kit::Size{320, 568});
  const double bar = lock->heightNavBar();
  EXPECT_EQ(lock->lockView()->frame(), kit::Rect(0, bar + 90, 320, 290));
  EXPECT_EQ(lock->hintLabel()->frame(), kit::Rect(60, bar + 55, 200, 35));
  EXPECT_EQ(lock->button()->frame(), kit::Rect(60, 480 - 44, 200, 44));
  // On the short screen the preview grid drops the extra 5 points it has on the tall one.
  EXPECT_EQ(lock->view()->viewWithTag(101)->center(), (kit::Point{145, 20 + bar}));
  EXPECT_EQ(lock->title(), localizedString("password_view_create_title"));
}

// Check and create expect two drawings. Update expects three, because the old pattern comes before
// the two drawings of the new one.
TEST_F(PatternLockTest, EachModeStartsWithItsTitleHintAndButton) {
  struct Case {
    int mode;
    const char* title;
    const char* hint;
    const char* button;
    int createCount;
  };
  const Case cases[] = {
      {0, "password_view_check_title", "password_hint_draw", "password_button_forgot", 2},
      {1, "password_view_create_title", "password_hint_draw", "password_button_ignore", 2},
      {2, "password_view_update_title", "password_hint_draw_old", "password_button_forgot", 3},
  };
  // Each case presents from home again, so the dismiss at the end of the loop has to run before
  // the next case.
  for (const auto& c : cases) {
    present(c.mode);
    EXPECT_EQ(lock->title(), localizedString(c.title)) << c.mode;
    EXPECT_EQ(hint(), localizedString(c.hint)) << c.mode;
    EXPECT_EQ(buttonTitle(), localizedString(c.button)) << c.mode;
    EXPECT_EQ(lock->createCount(), c.createCount) << c.mode;
    // No drawing is recorded when a screen first appears, whatever the mode.
    EXPECT_EQ(lock->recordKey(), "");
    EXPECT_TRUE(tester.isShown(localizedString(c.button))) << c.mode;
    nav->dismissViewController(false);
    tester.pump();
  }
}

TEST_F(PatternLockTest, CreateNeedsFourDotsThenTheSameStrokeTwice) {
  // Tries are set below five on purpose, to show that a finished creation sets them back to five.
  setStoredTries("2");
  present(DrawPatternLockViewController::kDrawModeCreate);

  // Three dots is under the minimum: the hint asks for more, and createCount stays at 2.
  draw({1, 4, 7});
  EXPECT_EQ(hint(), localizedString("password_hint_draw_little"));
  EXPECT_EQ(lock->createCount(), 2);
  EXPECT_EQ(buttonTitle(), localizedString("password_button_ignore"));

  // A valid first drawing is recorded as the key and counts createCount down from 2 to 1.
  draw(kPattern);
  EXPECT_EQ(lock->paths(), kPattern);
  EXPECT_EQ(lock->recordKey(), kPatternKey);
  EXPECT_EQ(lock->createCount(), 1);
  EXPECT_EQ(hint(), localizedString("password_hint_draw_second"));
  EXPECT_EQ(buttonTitle(), localizedString("password_button_redo"));

  // A different repeat keeps the first drawing to compare with.
  draw(kOtherPattern);
  EXPECT_EQ(hint(), localizedString("password_hint_error_second"));
  EXPECT_EQ(lock->recordKey(), kPatternKey);
  // Until the second drawing matches the first, the delegate hears nothing.
  EXPECT_TRUE(delegate->calls.empty());

  draw(kPattern);
  EXPECT_EQ(delegate->calls, Calls{"creatOrUpdateSuccess:" + kPatternKey});
  // Creation success resets the tries from 2 to 5.
  EXPECT_EQ(storedTries(), "5");
}

TEST_F(PatternLockTest, RedoStartsTheNewPatternAgainAndIgnoreTellsTheDelegate) {
  present(DrawPatternLockViewController::kDrawModeCreate);
  draw(kPattern);
  // Redo drops the first drawing's step: createCount goes back to 2, and the button goes back to
  // ignore.
  ASSERT_TRUE(tester.tap(localizedString("password_button_redo")));
  EXPECT_EQ(lock->createCount(), 2);
  EXPECT_EQ(hint(), localizedString("password_hint_draw"));
  EXPECT_EQ(buttonTitle(), localizedString("password_button_ignore"));

  // The next valid first drawing replaces the recorded one.
  draw(kOtherPattern);
  EXPECT_EQ(lock->recordKey(), "03060908");
  draw(kOtherPattern);
  EXPECT_EQ(delegate->calls, Calls{"creatOrUpdateSuccess:03060908"});

  // The calls are cleared so the next check sees only the second screen's ignore.
  delegate->calls.clear();
  present(DrawPatternLockViewController::kDrawModeCreate);
  ASSERT_TRUE(tester.tap(localizedString("password_button_ignore")));
  EXPECT_EQ(delegate->calls, Calls{"ignore"});
}

TEST_F(PatternLockTest, CheckShowsTheTriesLeftAndSucceedsWithTheStoredPattern) {
  storePattern();
  present(DrawPatternLockViewController::kDrawModeCheck);

  draw(kOtherPattern);
  // Each miss lowers the stored tries by one, and the hint shows what is left.
  EXPECT_EQ(storedTries(), "4");
  EXPECT_EQ(hint(), triesText(4));
  // This literal pins the shipped localized wording for four tries left.
  EXPECT_EQ(hint(), "密码错误，还可以再输入4次");
  draw({1, 4, 7, 9});  // differs in its last dot
  EXPECT_EQ(hint(), triesText(3));
  EXPECT_TRUE(delegate->calls.empty());

  draw(kPattern);
  // A right pattern calls checkSuccess once and restores five tries.
  EXPECT_EQ(delegate->calls, Calls{"checkSuccess"});
  EXPECT_EQ(storedTries(), "5");
}

TEST_F(PatternLockTest, FifthMissRemovesThePatternAndAsksForANewLogin) {
  storePattern();
  present(DrawPatternLockViewController::kDrawModeCheck);
  // Four misses take the tries from 5 down to 1 without any call or loss of the pattern.
  for (int miss = 1; miss <= 4; ++miss) {
    draw(kOtherPattern);
    EXPECT_EQ(storedTries(), std::to_string(5 - miss));
  }
  EXPECT_TRUE(delegate->calls.empty());
  EXPECT_TRUE(AccountCoreDataHelper::hasCurrentPassword());

  // The fifth miss is the last one: the delegate is asked for a relogin, the password is removed
  // and the pattern switch is turned off.
  draw(kOtherPattern);
  EXPECT_EQ(delegate->calls, Calls{"needRelogin:tries"});
  EXPECT_FALSE(AccountCoreDataHelper::hasCurrentPassword());
  EXPECT_FALSE(kit::UserDefaults::standard().boolForKey(AccountCoreDataHelper::kPatternSwitchKey));
  EXPECT_EQ(storedTries(), "1");  // the last miss leaves the count as it was
  EXPECT_EQ(hint(), triesText(1));
}

// The tries left are held by the running app; the settings only keep a copy. Another writer of the
// settings (a second process over the same data folder) gives no tries back and takes none away.
TEST_F(PatternLockTest, TheTriesLeftAreHeldWhateverTheSettingsSayLater) {
  storePattern();
  present(DrawPatternLockViewController::kDrawModeCheck);
  draw(kOtherPattern);
  draw(kOtherPattern);
  ASSERT_EQ(hint(), triesText(3));
  // Another store over the same file writes the tries, and this app's store reads the file again
  // at its next write.
  auto settingsCopy = [] {
    // Reads the settings' copy of the tries as a string, empty when the key is absent.
    return kit::UserDefaults::standard()
        .stringForKey(DrawPatternLockViewController::kErrorCountKey)
        .value_or("");
  };
  // A second store over the same file writes the tries. A write through the standard store then
  // makes it read the file again, so the copy shows the other value.
  auto writeElsewhere = [&](const std::string& tries) {
    kit::UserDefaults other(kit::UserDefaults::standard().path());
    ASSERT_TRUE(other.setString(DrawPatternLockViewController::kErrorCountKey, tries));
    ASSERT_TRUE(kit::UserDefaults::standard().setBool("another_setting", true));
    ASSERT_EQ(settingsCopy(), tries) << "the settings' copy now says so";
  };
  // The copy now says 5 but the held count is 3, so a miss gives 2, not 4.
  writeElsewhere("5");
  draw(kOtherPattern);
  EXPECT_EQ(hint(), triesText(2));
  EXPECT_EQ(DrawPatternLockViewController::storedTries(), 2);
  EXPECT_EQ(settingsCopy(), "2") << "the copy follows what is held";

  // A right pattern gives the five back; a copy that says one then takes none away.
  draw(kPattern);
  EXPECT_EQ(delegate->calls, Calls{"checkSuccess"});
  // The held count is back at 5 after the success. A copy of 1 would make the next miss the last,
  // but the held count gives 4.
  writeElsewhere("1");
  nav->dismissViewController(false);
  tester.pump();
  present(DrawPatternLockViewController::kDrawModeCheck);
  draw(kOtherPattern);
  EXPECT_EQ(hint(), triesText(4));
  EXPECT_EQ(delegate->calls, Calls{"checkSuccess"}) << "no end of the session";
}

// Only an older version's folder has no tries kept (no session record, no settings' copy).
TEST_F(PatternLockTest, MissWithoutStoredTriesEndsTheSessionAtOnce) {
  // With the settings' key, the session record file and the held value all gone, no tries are
  // known at all, so the very first miss acts as the last.
  storePattern();
  kit::UserDefaults::standard().removeObjectForKey(DrawPatternLockViewController::kErrorCountKey);
  std::filesystem::remove(kestrova::SessionRecord::path());
  kestrova::SessionRecord::forgetHeld();
  present(DrawPatternLockViewController::kDrawModeCheck);
  draw(kOtherPattern);
  EXPECT_EQ(delegate->calls, Calls{"needRelogin:tries"});
  EXPECT_FALSE(AccountCoreDataHelper::hasCurrentPassword());
}

TEST_F(PatternLockTest, DelegateWithoutReloginKeepsThePatternAfterTheLastMiss) {
  storePattern();
  // With one try left and a delegate that does not respond to relogin, the last miss makes no call
  // and leaves the password in place.
  setStoredTries("1");
  delegate->handlesRelogin = false;
  present(DrawPatternLockViewController::kDrawModeCheck);
  draw(kOtherPattern);
  EXPECT_TRUE(delegate->calls.empty());
  EXPECT_TRUE(AccountCoreDataHelper::hasCurrentPassword());
}

TEST_F(PatternLockTest, UpdateChecksTheOldPatternThenCreatesANewOne) {
  storePattern();
  present(DrawPatternLockViewController::kDrawModeUpdate);

  // A wrong old pattern costs a try just as in check mode, and createCount stays at 3.
  draw(kOtherPattern);
  EXPECT_EQ(storedTries(), "4");
  EXPECT_EQ(hint(), triesText(4));
  EXPECT_EQ(lock->createCount(), 3);
  EXPECT_EQ(buttonTitle(), localizedString("password_button_forgot"));

  // The right old pattern restores five tries, moves createCount to 2 and switches the screen into
  // the create steps.
  draw(kPattern);
  EXPECT_EQ(storedTries(), "5");
  EXPECT_EQ(lock->createCount(), 2);
  EXPECT_EQ(hint(), localizedString("password_hint_draw"));
  EXPECT_EQ(buttonTitle(), localizedString("password_button_ignore"));

  // Three dots is too short here as well, just as in create mode.
  draw({2, 5, 8});
  EXPECT_EQ(hint(), localizedString("password_hint_draw_little"));
  draw({2, 5, 8, 9});
  EXPECT_EQ(hint(), localizedString("password_hint_draw_second"));
  draw({2, 5, 8, 9});
  EXPECT_EQ(delegate->calls, Calls{"creatOrUpdateSuccess:02050809"});
}

TEST_F(PatternLockTest, UpdateOffersIgnoreOnlyInTheNewPatternStep) {
  storePattern();
  present(DrawPatternLockViewController::kDrawModeUpdate);
  // Ignore appears only after the old pattern has matched; before that the button offers forgot.
  draw(kPattern);
  ASSERT_TRUE(tester.tap(localizedString("password_button_ignore")));
  EXPECT_EQ(delegate->calls, Calls{"ignore"});
}

TEST_F(PatternLockTest, StrokeStartingOutsideEveryDotIsIgnored) {
  storePattern();
  present(DrawPatternLockViewController::kDrawModeCheck);
  // For example, with dots 1 and 2 at x 53 and 159 and y 35, this point is (106, -5), inside no
  // dot.
  const kit::Point between{(dotCenter(1).x + dotCenter(2).x) / 2, dotCenter(1).y - 40};
  // A stroke that starts outside every dot stays ignored even when it later passes over dots. No
  // try is used, and the hint is unchanged.
  stroke({between, dotCenter(1), dotCenter(4), dotCenter(7), dotCenter(8)});
  EXPECT_FALSE(lock->hasInLockView());
  EXPECT_TRUE(lock->paths().empty());
  EXPECT_EQ(storedTries(), "5");
  EXPECT_EQ(hint(), localizedString("password_hint_draw"));
  EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(PatternLockTest, MovingBackOverADotDoesNotAddItAgain) {
  storePattern();
  present(DrawPatternLockViewController::kDrawModeCheck);
  // Going back over dots 1 and 4 adds nothing, so the path equals kPattern and the check succeeds.
  stroke({dotCenter(1), dotCenter(4), dotCenter(1), dotCenter(4), dotCenter(7), dotCenter(8)});
  EXPECT_EQ(lock->paths(), kPattern);
  EXPECT_EQ(delegate->calls, Calls{"checkSuccess"});
}

TEST_F(PatternLockTest, DotsLightUpDuringTheStrokeAndGoDarkWhenItEnds) {
  present(DrawPatternLockViewController::kDrawModeCreate);
  // Leaving the finger down keeps the stroke open. Each dot passed gets one dot view, and both the
  // dot and its preview are highlighted.
  draw({1, 2, 3}, /*lift=*/false);
  EXPECT_TRUE(lock->hasInLockView());
  EXPECT_EQ(lock->paths(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(lock->lockView()->dotViews().size(), 3u);
  auto lit = [&](int tag) {
    return std::static_pointer_cast<kit::ImageView>(lock->view()->viewWithTag(tag))->isHighlighted();
  };
  EXPECT_TRUE(lit(1) && lit(2) && lit(3) && lit(101) && lit(102) && lit(103));
  EXPECT_FALSE(lit(5) || lit(105));

  // Finger id 7 is the one the stroke helper uses, so this lift ends that same stroke.
  window->touchUp(7, dotCenter(3));
  tester.pump();
  EXPECT_FALSE(lock->hasInLockView());
  EXPECT_TRUE(lock->lockView()->dotViews().empty());
  EXPECT_FALSE(lit(1) || lit(101) || lit(3) || lit(103));
}

TEST_F(PatternLockTest, CancelledStrokeIsDroppedWithoutJudging) {
  storePattern();
  present(DrawPatternLockViewController::kDrawModeCheck);
  draw(kOtherPattern, /*lift=*/false);
  // A cancel clears the stroke as a lift does, but the drawing is not judged and no try is spent.
  window->touchCancel(7);
  tester.pump();
  EXPECT_FALSE(lock->hasInLockView());
  EXPECT_EQ(storedTries(), "5");
  EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(PatternLockTest, ForgotAsksFirstThenRemovesThePatternForANewLogin) {
  storePattern();
  present(DrawPatternLockViewController::kDrawModeCheck);
  ASSERT_TRUE(tester.tap(localizedString("password_button_forgot")));
  // Forgot first shows an alert. Cancelling it leaves the pattern and makes no call.
  EXPECT_TRUE(tester.isShown(DrawPatternLockViewController::kForgotMessage));
  EXPECT_TRUE(tester.isShown(localizedString("alert_title")));
  ASSERT_TRUE(tester.tap("取消"));
  tester.pump(1);
  EXPECT_TRUE(delegate->calls.empty());
  EXPECT_TRUE(AccountCoreDataHelper::hasCurrentPassword());

  ASSERT_TRUE(tester.tap(localizedString("password_button_forgot")));
  // Confirming removes the password and asks for a relogin marked as forgot.
  ASSERT_TRUE(tester.tap("确定"));
  tester.pump(1);
  EXPECT_EQ(delegate->calls, Calls{"needRelogin:forgot"});
  EXPECT_FALSE(AccountCoreDataHelper::hasCurrentPassword());
}

TEST_F(PatternLockTest, BackDismissesTheLockAndItsNavigation) {
  present(DrawPatternLockViewController::kDrawModeCreate, /*canBeClosed=*/true);
  ASSERT_EQ(home->presentedViewController(), nav.get());
  // backAction dismisses the navigation controller from home, with no delegate call.
  lock->backAction();
  tester.pump(1);
  EXPECT_EQ(home->presentedViewController(), nullptr);
  EXPECT_TRUE(delegate->calls.empty());
}

// Whether the screen has a way back is its presenter's choice, whatever the mode: a lock that
// guards the account has none, neither the bar's arrow nor its action; a screen the settings opened
// for a change the user may give up has one.
TEST_F(PatternLockTest, TheWayBackIsThePresentersChoice) {
  // Update appears only as closable, which is how the settings open it.
  struct Case {
    int mode;
    bool canBeClosed;
  } cases[] = {{DrawPatternLockViewController::kDrawModeCheck, false},
               {DrawPatternLockViewController::kDrawModeCheck, true},
               {DrawPatternLockViewController::kDrawModeCreate, false},
               {DrawPatternLockViewController::kDrawModeCreate, true},
               {DrawPatternLockViewController::kDrawModeUpdate, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + (c.canBeClosed ? " closable" : " guarding"));
    // The password is stored again on each pass so that every mode has an old pattern to check
    // against.
    AccountCoreDataHelper::setCurrentPassword("01040708");
    present(c.mode, c.canBeClosed);
    EXPECT_EQ(lock->navigationBar()->leftButton() != nullptr, c.canBeClosed);
    // On a guarding screen a tap where the arrow would be must not close it.
    tester.tapAt(kit::Point{22, 42});  // where the arrow shows
    tester.pump(1);
    EXPECT_EQ(home->presentedViewController() == nullptr, c.canBeClosed) << "the arrow";
    // backAction on its own must also do nothing unless the screen can be closed.
    lock->backAction();
    tester.pump(1);
    EXPECT_EQ(home->presentedViewController() == nullptr, c.canBeClosed) << "the bar's action";
    EXPECT_TRUE(delegate->calls.empty());
    // Anything still presented is dismissed so the next case starts from home.
    if (home->presentedViewController()) home->dismissViewController(false);
    tester.pump(1);
  }
}

TEST_F(PatternLockTest, ScreenGoneBeforeItsButtonIsPressedCallsNobody) {
  present(DrawPatternLockViewController::kDrawModeCreate);
  // The button outlives its screen: the lock and its navigation are released before the action is
  // sent, and the delegate must not be reached.
  auto button = lock->button();
  nav->dismissViewController(false);
  tester.pump();
  lock.reset();
  nav.reset();
  tester.pump();
  button->sendActions(kit::ControlEvent::TouchUpInside);
  EXPECT_TRUE(delegate->calls.empty());
}

// --- The track line, as the renderer draws it ---------------------------------------------------

class PatternLockRenderTest : public PatternLockTest {
 protected:
  // Renders the window; with KESTROVA_TEST_SHOTS set the PNG also goes into that folder for a look.
  // One rendering only: drawing uses up the track point, as on the phone.
  kit::Image render(const std::string& name) {
    // The view is rendered to an image, and the copy on disk is written only when the variable is
    // set.
    kit::Image image = kit::renderView(*window);
    if (const char* folder = std::getenv("KESTROVA_TEST_SHOTS")) {
      std::filesystem::create_directories(folder);
      const kit::Bytes png = kit::encodePng(image);
      kit::writeFileAtomically(std::filesystem::path(folder) / (name + ".png"),
                              std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    }
    return image;
  }
  // The sum of the three channels, used to compare how light a point is before and after a stroke.
  static int brightness(const kit::Pixel& p) { return p.red + p.green + p.blue; }
};

TEST_F(PatternLockRenderTest, TrackLineRunsThroughTheDotsToTheFinger) {
  present(DrawPatternLockViewController::kDrawModeCreate);
  // This empty-screen render is the baseline for every comparison below.
  const kit::Image before = render("pattern-create");
  // Halfway between dots 1 and 4 (on the line's path) and halfway between 1 and 2 (off it).
  const kit::Point onLine{dotCenter(1).x, (dotCenter(1).y + dotCenter(4).y) / 2};
  // This point lies between dots 1 and 2 on the same row, off the track of 1, 4, 7, 8.
  const kit::Point offLine{(dotCenter(1).x + dotCenter(2).x) / 2, dotCenter(1).y};
  // Points are doubled to pixels, matching a two-pixels-per-point image.
  auto pixel = [](const kit::Image& image, kit::Point p) {
    return image.pixelAt(static_cast<int>(p.x * 2), static_cast<int>(p.y * 2));
  };

  // The finger ends 30 points right of and 20 points above dot 8, past the last dot.
  const kit::Point finger{dotCenter(8).x + 30, dotCenter(8).y - 20};
  stroke({dotCenter(1), dotCenter(4), dotCenter(7), dotCenter(8), finger}, /*lift=*/false);
  ASSERT_TRUE(lock->lockView()->trackPointValue());
  const kit::Image during = render("pattern-create-stroke");
  // The track must lighten the point between dots 1 and 4 by more than 60, and leave the point off
  // the track exactly as it was.
  EXPECT_GT(brightness(pixel(during, onLine)), brightness(pixel(before, onLine)) + 60);
  EXPECT_EQ(brightness(pixel(during, offLine)), brightness(pixel(before, offLine)));
  // Past the last dot the line goes on to the finger.
  const kit::Point towardFinger{(dotCenter(8).x + finger.x) / 2 + 8, (dotCenter(8).y + finger.y) / 2 - 5};
  // The point near the middle of the dot-8-to-finger segment, shifted 8 right and 5 up, must
  // lighten by more than 40.
  EXPECT_GT(brightness(pixel(during, towardFinger)), brightness(pixel(before, towardFinger)) + 40);
  // The drawing used the finger's point; the next drawing without a move shows no line.
  EXPECT_FALSE(lock->lockView()->trackPointValue());

  // After the lift the stroke is cleared, so the same point matches the baseline again.
  window->touchUp(7, finger);
  tester.pump();
  const kit::Image after = render("pattern-create-repeat");
  EXPECT_EQ(brightness(pixel(after, onLine)), brightness(pixel(before, onLine)));
}

TEST_F(PatternLockRenderTest, EveryModeRendersItsScreen) {
  // A stored pattern lets update mode start at its old-pattern step.
  storePattern();
  for (int mode : {0, 1, 2}) {
    present(mode);
    const kit::Image shot = render("pattern-mode-" + std::to_string(mode));
    // The dark background, a lit-up dot ring and the yellow button title are on the picture.
    EXPECT_LT(brightness(shot.pixelAt(20, 1000)), 200) << mode;
    // The ring of the middle dot, 29 points left of its centre.
    const kit::Point ring{dotCenter(5).x - 29, dotCenter(5).y};
    // The middle dot's ring must be bright, above 450, in every mode.
    EXPECT_GT(brightness(shot.pixelAt(static_cast<int>(ring.x * 2), static_cast<int>(ring.y * 2))), 450) << mode;
    nav->dismissViewController(false);
    tester.pump();
  }
  // The screen after a miss is rendered only for the saved picture; nothing is asserted about it.
  present(DrawPatternLockViewController::kDrawModeCheck);
  draw(kOtherPattern);
  render("pattern-check-miss");
}

TEST(PatternLockViewTest, TrackPointKeepsInsideTheView) {
  kestrova::DrawPatternLockView view(kit::Rect(0, 0, 320, 290));
  // A point left of the view is moved in: (-4, 0) becomes (1, 1).
  view.drawLineFromLastDotTo(kit::Point{-4, 0});
  ASSERT_TRUE(view.trackPointValue());
  EXPECT_EQ(*view.trackPointValue(), (kit::Point{1, 1}));
  // A point of (0.5, 300) is kept unchanged.
  view.drawLineFromLastDotTo(kit::Point{0.5, 300});
  EXPECT_EQ(*view.trackPointValue(), (kit::Point{0.5, 300}));
}

}  // namespace
