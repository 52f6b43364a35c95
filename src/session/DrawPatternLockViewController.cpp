/*
 * The pattern-lock screen: it builds a nine-dot grid, a small preview grid, a hint label and one
 * button, follows a stroke of the first touch across the dots, and judges the finished stroke by
 * draw mode (check, create or update). Touches reach the controller through its root view. The dot
 * numbers of a stroke collect in paths_, become a key, and go to checkStep or creationStep, which
 * report results to the delegate. Every judgement is tied to the session generation taken in
 * viewDidLoad, and the tries left are kept by AccountCoreDataHelper rather than by the screen.
 */
#include "session/DrawPatternLockViewController.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>

#include "api/SessionMark.h"
#include "kit/foundation/AppFolders.h"
#include "kit/foundation/Localized.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Window.h"
#include "session/AccountCoreDataHelper.h"
#include "session/AccountManager.h"
#include "ui/KTAlertView.h"

namespace kestrova {

namespace {

// A key the string table does not know reads as empty rather than as the key itself.
std::string localizedText(const std::string& key) {
  std::string text = kit::localizedString(key);
  return text == key ? std::string() : text;
}

// The session now, once what another process decided is followed (a session it ended is over).
std::uint64_t sessionGeneration() {
  // currentLogin is called only for this effect; its result is dropped, and the generation is read
  // after it.
  currentLogin();
  return currentSessionMark().generation;
}

// A screen shorter than kShortScreenHeight gets the smaller background image and tighter vertical
// offsets throughout viewDidLoad.
bool isShortScreen() { return kit::mainScreenSize().height < DrawPatternLockViewController::kShortScreenHeight; }

// The screen's root view hands its touches to the screen, as the responder chain would.
class PatternLockRootView : public kit::View {
 public:
  // The owner is held weakly, so the view does not keep its controller alive; once the controller
  // is gone, touches are simply dropped.
  PatternLockRootView(const kit::Rect& frame, std::weak_ptr<DrawPatternLockViewController> owner)
      : View(frame), owner_(std::move(owner)) {}
  void touchesBegan(const kit::Touches& touches) override {
    if (auto owner = owner_.lock()) owner->touchesBegan(touches);
  }
  void touchesMoved(const kit::Touches& touches) override {
    if (auto owner = owner_.lock()) owner->touchesMoved(touches);
  }
  void touchesEnded(const kit::Touches& touches) override {
    if (auto owner = owner_.lock()) owner->touchesEnded(touches);
  }
  void touchesCancelled(const kit::Touches& touches) override {
    if (auto owner = owner_.lock()) owner->touchesCancelled(touches);
  }

 private:
  std::weak_ptr<DrawPatternLockViewController> owner_;
};

}  // namespace

// Clearing the delegate keeps an alert that outlives this screen from calling back into a
// destroyed controller.
DrawPatternLockViewController::~DrawPatternLockViewController() {
  if (forgotAlert_) forgotAlert_->setDelegate({});
}

// Each dot becomes two zero-padded digits, in stroke order: paths {1, 5, 9} give "010509", and an
// empty path gives "". Key lengths therefore count two characters per dot.
std::string DrawPatternLockViewController::patternKey(const std::vector<int>& paths) {
  std::string key;
  char digits[16];
  for (int dot : paths) {
    std::snprintf(digits, sizeof digits, "%02d", dot);
    key += digits;
  }
  return key;
}

// The count lives in the account store, so closing and reopening the lock does not give the user
// fresh tries.
std::int64_t DrawPatternLockViewController::storedTries() { return AccountCoreDataHelper::triesLeft(); }

void DrawPatternLockViewController::setStoredTries(std::int64_t tries) {
  AccountCoreDataHelper::setTriesLeft(tries);
}

void DrawPatternLockViewController::loadView() {
  // shared_from_this requires the controller to be owned by a shared_ptr before its view is
  // loaded.
  auto root = std::make_shared<PatternLockRootView>(
      kit::mainScreenBounds(), std::static_pointer_cast<DrawPatternLockViewController>(shared_from_this()));
  root->setAutoresizingMask(kit::autoresizing::FlexibleSize);
  setView(root);
}

void DrawPatternLockViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  const bool shortScreen = isShortScreen();
  const double barHeight = heightNavBar();
  const double screenWidth = kit::mainScreenSize().width;
  const auto& root = view();

  setNavBarTransparent(true);
  static const char* const kTitleKeys[] = {"password_view_check_title", "password_view_create_title",
                                           "password_view_update_title"};
  // drawMode_ is used directly as an index into the three title keys; a value outside 0..2 leaves
  // the title unset.
  if (drawMode_ >= 0 && drawMode_ <= 2) setTitle(localizedText(kTitleKeys[drawMode_]));
  // A lock that guards the account has no way back: only the pattern, the forgot button (which logs
  // out) or the last miss end it.
  if (!canBeClosed_) setLeftBarButton(nullptr);

  backgroundView_ = std::make_shared<kit::ImageView>(root->bounds());
  backgroundView_->setImage(kit::imageNamed(shortScreen ? "bg_640x1010.png" : "bg_640x1136.png"));
  backgroundView_->setAutoresizingMask(kit::autoresizing::FlexibleSize);
  root->addSubview(backgroundView_);

  // The dot area sits 90 or 115 points below the bar and is screenWidth - 30 tall.
  lockView_ = std::make_shared<DrawPatternLockView>(kit::Rect(
      0, barHeight + (shortScreen ? 90 : 115), root->bounds().size.width, screenWidth - 30));
  lockView_->setBackgroundColor(kit::Color::clear());
  root->addSubview(lockView_);

  // Column by column, so the lock view's layout can place the k-th dot by k.
  for (int column = 0; column < 3; ++column) {
    for (int row = 0; row < 3; ++row) {
      auto dot = std::make_shared<kit::ImageView>(kit::imageNamed("pattern_lock_dot_off.png"));
      dot->setHighlightedImage(kit::imageNamed("pattern_lock_dot_on.png"));
      dot->setUserInteractionEnabled(true);
      // Tags number the dots 1..9 row by row, while they are added column by column. For example,
      // column 1, row 0 gets tag 2 and is the fourth subview (k = 3), which layoutSubviews places
      // in column 3 / 3 = 1, row 3 % 3 = 0.
      dot->setTag(row * 3 + column + 1);
      lockView_->addSubview(dot);
    }
  }

  // Preview dots are tagged 100 + n, so touchesMoved can find the preview of dot n with
  // viewWithTag; their x is truncated to whole points like the big grid.
  for (int n = 1; n <= 9; ++n) {
    const int row = (n - 1) / 3;
    const int column = (n - 1) % 3;
    auto preview = std::make_shared<kit::ImageView>(kit::imageNamed("pattern_lock_dot_off_small.png"));
    preview->setHighlightedImage(kit::imageNamed("pattern_lock_dot_on_small.png"));
    preview->setTag(100 + n);
    const double x = static_cast<int>(15 * column + (screenWidth - 30) / 2);
    const double y = static_cast<int>(20 + 15 * row + barHeight) + (shortScreen ? 0 : 5);
    preview->setCenter(kit::Point{x, y});
    root->addSubview(preview);
  }

  // createCount_ counts the steps left: 3 means drawing the old pattern (update only), 2 the first
  // drawing of the new one, and 1 its confirmation. Each accepted step lowers it by one.
  createCount_ = drawMode_ == kDrawModeUpdate ? 3 : 2;
  recordKey_.clear();

  hintLabel_ = std::make_shared<kit::Label>(
      kit::Rect((screenWidth - 200) / 2, barHeight + (shortScreen ? 55 : 70), 200, 35));
  hintLabel_->setNumberOfLines(0);
  hintLabel_->setLineBreakMode(kit::LineBreakMode::WordWrap);
  hintLabel_->setTextAlignment(kit::TextAlignment::Center);
  hintLabel_->setFont(kit::Font::system(14));
  hintLabel_->setTextColor(kit::Color::white());
  hintLabel_->setBackgroundColor(kit::Color::clear());
  root->addSubview(hintLabel_);

  button_ = std::make_shared<kit::Button>(kit::Rect((screenWidth - 200) / 2,
                                                    root->bounds().size.height - (shortScreen ? 44 : 94), 200, 44),
                                          kit::ButtonType::Custom);
  button_->titleLabel()->setFont(kit::Font::system(14));
  button_->setTitleColor(kit::Color::rgba(255 / 255.0, 216 / 255.0, 0, 1));
  root->addSubview(button_);

  updateHintAndButton(true);
  hasInLockView_ = false;
  // Every later check and save compares against this generation, so a session ended meanwhile,
  // here or elsewhere, makes draws decide nothing.
  askedIn_ = sessionGeneration();

  // Opened while a login could not tell whether the account has a pattern (it guarded as on): once
  // that settles with no pattern, there is nothing to check, and the lock goes without a result.
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  observeNotification(PatternSwitchDidSettle_Notification, [weak](const kit::Notification&) {
    if (auto self = std::static_pointer_cast<DrawPatternLockViewController>(weak.lock()))
      self->followSettledSwitch();
  });
}

void DrawPatternLockViewController::followSettledSwitch() {
  // Only a screen that is checking a pattern reacts: check mode, or update mode on its old-pattern
  // step.
  if (drawMode_ != kDrawModeCheck && !(drawMode_ == kDrawModeUpdate && createCount_ >= 3)) return;
  if (AccountCoreDataHelper::currentPasswordState() != AccountCoreDataHelper::PatternState::none) return;
  // The delegate is cleared before the alert is dismissed, so the programmatic click cannot reach
  // alertViewClickedButton.
  if (forgotAlert_) {
    forgotAlert_->setDelegate({});
    forgotAlert_->dismissWithClickedButtonIndex(0, false);
    forgotAlert_.reset();
  }
  // When the lock was presented inside a navigation controller, that controller is what must go; a
  // dismissal already under way is left to finish.
  auto* nav = navigationController();
  if (nav && nav->presentingViewController()) {
    if (!nav->isBeingDismissed()) nav->dismissViewController(false);
  } else if (presentingViewController() && !isBeingDismissed()) {
    dismissViewController(false);
  }
}

void DrawPatternLockViewController::backAction() {
  // A lock that cannot be closed ignores the back action even if a button still calls it.
  if (!canBeClosed_) return;
  if (auto* nav = navigationController()) {
    nav->dismissViewController(true);
  } else {
    dismissViewController(true);
  }
}

// --- The stroke ---------------------------------------------------------------------------------

std::shared_ptr<kit::ImageView> DrawPatternLockViewController::dotAt(kit::Point point) const {
  if (!lockView_) return nullptr;
  kit::View* hit = lockView_->hitTest(point);
  // Only direct subviews of the lock view count, so neither the lock view itself nor a preview dot
  // on the root view is hit.
  if (!hit || hit == lockView_.get() || hit->superview() != lockView_.get()) return nullptr;
  if (hit->tag() < 1 || hit->tag() > 9) return nullptr;
  return std::dynamic_pointer_cast<kit::ImageView>(hit->shared_from_this());
}

void DrawPatternLockViewController::touchesBegan(const kit::Touches& touches) {
  if (touches.empty() || !lockView_) return;
  const kit::Point location = touches.front().locationIn(lockView_.get());
  if (!dotAt(location)) return;
  // A stroke starts only on a dot inside the lock view's height; the previous stroke's path is
  // dropped here rather than when it ended.
  if (location.y <= 0 || location.y >= lockView_->bounds().size.height) return;
  hasInLockView_ = true;
  paths_.clear();
}

void DrawPatternLockViewController::touchesMoved(const kit::Touches& touches) {
  if (!hasInLockView_ || touches.empty()) return;
  const kit::Point location = touches.front().locationIn(lockView_.get());
  // The line follows the finger even between dots; only landing on a dot adds to the path.
  lockView_->drawLineFromLastDotTo(location);
  auto dot = dotAt(location);
  if (!dot) return;
  const int number = dot->tag();
  // Each dot joins a stroke at most once, so passing over a used dot changes nothing.
  if (std::find(paths_.begin(), paths_.end(), number) != paths_.end()) return;
  paths_.push_back(number);
  lockView_->addDotView(dot);
  dot->setHighlighted(true);
  if (auto preview = std::dynamic_pointer_cast<kit::ImageView>(view()->viewWithTag(100 + number)))
    preview->setHighlighted(true);
}

void DrawPatternLockViewController::endStroke() {
  lockView_->clearDotViews();
  // Both the big dots in the lock view and the preview dots on the root view lose their highlight.
  for (const auto* container : {static_cast<kit::View*>(lockView_.get()), view().get()}) {
    for (const auto& subview : container->subviews()) {
      if (auto* image = dynamic_cast<kit::ImageView*>(subview.get())) image->setHighlighted(false);
    }
  }
  lockView_->setNeedsDisplay();
}

void DrawPatternLockViewController::touchesEnded(const kit::Touches& /*touches*/) {
  if (!hasInLockView_) return;
  endStroke();
  // The highlight is cleared first, so a result shown by the delegate or the hint appears over a
  // reset grid; paths_ is still intact for judging.
  evaluateStroke();
  hasInLockView_ = false;
}

void DrawPatternLockViewController::touchesCancelled(const kit::Touches& /*touches*/) {
  // A stroke the system took away (a call, an alert) is dropped, not judged.
  if (!hasInLockView_) return;
  endStroke();
  paths_.clear();
  hasInLockView_ = false;
}

// --- Judging a stroke ---------------------------------------------------------------------------

void DrawPatternLockViewController::evaluateStroke() {
  const std::string key = patternKey(paths_);
  // Update mode on its old-pattern step is judged like a check; the other create and update steps
  // build the new pattern.
  if (drawMode_ == kDrawModeCheck || (drawMode_ == kDrawModeUpdate && createCount_ >= 3)) {
    checkStep(key);
  } else if (drawMode_ == kDrawModeCreate || drawMode_ == kDrawModeUpdate) {
    creationStep(key);
  }
}

void DrawPatternLockViewController::checkStep(const std::string& key) {
  using Check = AccountCoreDataHelper::PasswordCheck;
  const Check check = checkKey(key);
  if (check == Check::unavailable) {
    // A pattern that could not be checked (the keychain or the store busy) counts for nothing, and
    // the user hears why nothing happened: the lock asks again later, with the tries left as they
    // were.
    updateHintAndButton(true);
    if (hintLabel_) hintLabel_->setText(localizedText(kUncheckedHintKey));
    return;
  }
  // In check mode, a match hands off to the delegate; a miss only refreshes the hint, which now
  // shows the tries left.
  if (drawMode_ == kDrawModeCheck) {
    if (check == Check::match) {
      if (auto d = delegate()) d->checkSuccessBy(*this);
    } else {
      updateHintAndButton(false);
    }
    return;
  }
  // In update mode, a matching old pattern moves from step 3 to step 2, while a miss stays on step
  // 3 with the tries hint.
  if (check == Check::match) --createCount_;
  updateHintAndButton(check == Check::match);
}

void DrawPatternLockViewController::creationStep(const std::string& key) {
  if (createCount_ >= 2) {
    // kMinimumKeyLength is compared with the key's characters, two per dot; a stroke too short
    // keeps the step at 2 and shows the too-short hint.
    if (key.size() >= kMinimumKeyLength) {
      recordKey_ = key;
      --createCount_;
      updateHintAndButton(true);
    } else {
      updateHintAndButton(false);
    }
    return;
  }
  // The confirmation must equal the key recorded at the first drawing; a mismatch shows the error
  // and offers redo, which goes back to step 2.
  if (key == recordKey_) {
    // When the session ended between drawing and confirming, nothing is saved and the step stays
    // at confirmation.
    if (!askedInThisSession()) {
      updateHintAndButton(true);
      if (hintLabel_) hintLabel_->setText(localizedText(kUncheckedHintKey));
      return;
    }
    // A new pattern starts with the full number of tries before the delegate stores it.
    setStoredTries(kFullTryCount);
    if (auto d = delegate()) d->creatOrUpdateSuccessBy(*this, key);
  } else {
    updateHintAndButton(false);
  }
}

bool DrawPatternLockViewController::askedInThisSession() const {
  return sessionGeneration() == askedIn_;
}

AccountCoreDataHelper::PasswordCheck DrawPatternLockViewController::checkKey(const std::string& key) {
  // The session this lock was asked in has ended (here or in another process): a draw decides
  // nothing for whoever the record names now, nor for nobody.
  if (!askedInThisSession()) return AccountCoreDataHelper::PasswordCheck::unavailable;
  // The count is read before verifying, so the decrement below works from the value at the time of
  // the draw.
  const std::int64_t tries = storedTries();
  const auto check = AccountCoreDataHelper::verifyPassword(key);
  if (check == AccountCoreDataHelper::PasswordCheck::unavailable) return check;
  if (check == AccountCoreDataHelper::PasswordCheck::match) {
    setStoredTries(kFullTryCount);
  } else if (tries > 1) {
    setStoredTries(tries - 1);
  } else {
    removePatternAndRelogin(false);
  }
  return check;
}

void DrawPatternLockViewController::removePatternAndRelogin(bool isForgot) {
  auto d = delegate();
  // Without a delegate that handles relogin, nothing happens: the pattern stays and the session
  // goes on.
  if (!d || !d->respondsToNeedRelogin()) return;
  // The pattern goes and the session ends as one decision: a kill between the two must not leave
  // the account logged in without its lock.
  AccountCoreDataHelper::endSessionForgettingPattern();
  d->needReloginBy(*this, isForgot);
}

// --- Hint and button ----------------------------------------------------------------------------

void DrawPatternLockViewController::setButtonAction(const std::string& titleKey,
                                                    void (DrawPatternLockViewController::*action)()) {
  // Old actions are removed, so the one button only ever runs the action of the hint currently
  // shown.
  button_->removeAllActions();
  button_->setTitle(localizedText(titleKey), kit::controlstate::Normal);
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  button_->addAction(kit::ControlEvent::TouchUpInside, [weak, action](kit::Control&) {
    if (auto self = std::static_pointer_cast<DrawPatternLockViewController>(weak.lock())) ((*self).*action)();
  });
}

void DrawPatternLockViewController::updateHintAndButton(bool ok) {
  if (!hintLabel_ || !button_) return;
  // The tries text is rebuilt from the stored count on every refresh, so it reflects the decrement
  // just made in checkKey.
  const std::string triesText = localizedText("password_hint_error_header") + std::to_string(storedTries()) +
                                localizedText("password_hint_error_footer");
  auto show = [&](const std::string& okHintKey, const std::string& failedHint, const std::string& titleKey,
                  void (DrawPatternLockViewController::*action)()) {
    hintLabel_->setText(ok ? localizedText(okHintKey) : failedHint);
    setButtonAction(titleKey, action);
  };
  const bool oldStep = drawMode_ == kDrawModeUpdate && createCount_ == 3;
  if (drawMode_ == kDrawModeCheck || oldStep) {
    show(oldStep ? "password_hint_draw_old" : "password_hint_draw", triesText, "password_button_forgot",
         &DrawPatternLockViewController::forgotAction);
  } else if (drawMode_ == kDrawModeCreate || drawMode_ == kDrawModeUpdate) {
    // Step 2 offers to skip creating a pattern; step 1 (confirmation) offers to start drawing
    // again.
    if (createCount_ == 2) {
      show("password_hint_draw", localizedText("password_hint_draw_little"), "password_button_ignore",
           &DrawPatternLockViewController::ignoreAction);
    } else {
      show("password_hint_draw_second", localizedText("password_hint_error_second"), "password_button_redo",
           &DrawPatternLockViewController::redoAction);
    }
  }
}

void DrawPatternLockViewController::ignoreAction() {
  if (auto d = delegate()) d->ignorePasswordBy(*this);
}

void DrawPatternLockViewController::redoAction() {
  // Redo steps back from confirmation to the first drawing; the recorded key is overwritten by the
  // next accepted drawing.
  ++createCount_;
  updateHintAndButton(true);
}

void DrawPatternLockViewController::forgotAction() {
  // A previous alert is cut off from this screen before being replaced, so only the newest one can
  // log out.
  if (forgotAlert_) forgotAlert_->setDelegate({});
  std::weak_ptr<kit::AlertViewDelegate> self =
      std::static_pointer_cast<DrawPatternLockViewController>(shared_from_this());
  forgotAlert_ =
      std::make_shared<KTAlertView>(*this, localizedText("alert_title"), kForgotMessage, self,
                                    kForgotCancelTitle, std::vector<std::string>{kForgotConfirmTitle});
  forgotAlert_->show();
}

void DrawPatternLockViewController::alertViewClickedButton(kit::AlertView& alert, int buttonIndex) {
  if (&alert != forgotAlert_.get()) return;
  // Button 1 is the confirm title; it logs out only while the session the lock was asked in still
  // holds.
  if (buttonIndex == 1 && askedInThisSession()) removePatternAndRelogin(true);
}

}  // namespace kestrova
