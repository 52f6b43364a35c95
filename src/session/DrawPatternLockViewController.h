#pragma once
// The pattern lock: one screen for checking the pattern (mode 0), creating one (mode 1) and
// changing it (mode 2: the old pattern first, then the new one twice). The user draws a stroke over
// a 3 x 3 grid of dots; the result goes to the delegate, which closes the screen.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/BaseViewController.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "session/AccountCoreDataHelper.h"
#include "session/DrawPatternLockView.h"

namespace kestrova {

class DrawPatternLockViewController;

// Every operation is optional. needReloginBy is sent, and the stored pattern removed before it,
// only by a delegate that answers respondsToNeedRelogin() with true.
class DrawPatternLockDelegate {
 public:
  virtual ~DrawPatternLockDelegate() = default;
  virtual void checkSuccessBy(DrawPatternLockViewController& /*controller*/) {}
  virtual void creatOrUpdateSuccessBy(DrawPatternLockViewController& /*controller*/,
                                      const std::string& /*key*/) {}
  virtual void ignorePasswordBy(DrawPatternLockViewController& /*controller*/) {}
  virtual void needReloginBy(DrawPatternLockViewController& /*controller*/, bool /*isForgot*/) {}
  virtual bool respondsToNeedRelogin() const { return false; }
};

class DrawPatternLockViewController : public BaseViewController, public kit::AlertViewDelegate {
 public:
  // The lock stands between sessions; its owner takes it down.
  bool servesAccount() const override { return false; }
  enum DrawMode : std::int32_t { kDrawModeCheck = 0, kDrawModeCreate = 1, kDrawModeUpdate = 2 };

  // The tries left, a decimal text; "5" after every login and every right or new pattern.
  static constexpr const char* kErrorCountKey = SessionRecord::kTriesKey;
  static constexpr const char* kFullTries = "5";
  static constexpr std::int64_t kFullTryCount = 5;
  // A new pattern needs at least four dots (two digits each).
  static constexpr size_t kMinimumKeyLength = 8;
  // The hint for a pattern that cannot be checked now (the keychain or the store held elsewhere).
  static constexpr const char* kUncheckedHintKey = "password_hint_unavailable";
  static constexpr const char* kForgotMessage = "忘记手势密码，需要重新登录，并设置手势密码";
  static constexpr const char* kForgotCancelTitle = "取消";
  static constexpr const char* kForgotConfirmTitle = "确定";
  static constexpr double kShortScreenHeight = 568;

  DrawPatternLockViewController() = default;
  ~DrawPatternLockViewController() override;

  std::shared_ptr<DrawPatternLockDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<DrawPatternLockDelegate> delegate) { delegate_ = std::move(delegate); }
  // Set before the screen is shown; fixed for its life.
  std::int32_t drawMode() const { return drawMode_; }
  void setDrawMode(std::int32_t mode) { drawMode_ = mode; }
  // Whether the bar's back arrow closes the screen (with no result), the presenter's choice, set
  // before the screen is shown. Off unless asked for: a lock that guards the account must have no
  // way around it.
  bool canBeClosed() const { return canBeClosed_; }
  void setCanBeClosed(bool canBeClosed) { canBeClosed_ = canBeClosed; }

  const std::vector<int>& paths() const { return paths_; }
  // Steps left: 3 old pattern to check, 2 new pattern to draw, 1 new pattern to repeat.
  std::int32_t createCount() const { return createCount_; }
  const std::string& recordKey() const { return recordKey_; }
  const std::shared_ptr<DrawPatternLockView>& lockView() const { return lockView_; }
  const std::shared_ptr<kit::Label>& hintLabel() const { return hintLabel_; }
  const std::shared_ptr<kit::Button>& button() const { return button_; }
  bool hasInLockView() const { return hasInLockView_; }
  // The open forgot-pattern alert, if any.
  const std::shared_ptr<kit::AlertView>& forgotAlert() const { return forgotAlert_; }

  // Two decimal digits per dot, in stroke order: {1, 5, 9} gives "010509".
  static std::string patternKey(const std::vector<int>& paths);
  // The tries left, as the app's session record keeps them (so a kill loses no miss); the settings
  // keep a copy, which nothing here reads.
  static std::int64_t storedTries();
  // Records `tries` and writes the settings' copy (once they can take it).
  static void setStoredTries(std::int64_t tries);

  void loadView() override;
  void viewDidLoad() override;
  // Dismisses the navigation controller the lock was presented in, when it can be closed.
  void backAction() override;

  // The stroke, from the screen's touches.
  void touchesBegan(const kit::Touches& touches);
  void touchesMoved(const kit::Touches& touches);
  void touchesEnded(const kit::Touches& touches);
  void touchesCancelled(const kit::Touches& touches);

  void updateHintAndButton(bool ok);

  void alertViewClickedButton(kit::AlertView& alert, int buttonIndex) override;

  std::string className() const override { return "DrawPatternLockViewController"; }

 private:
  // The switch settled after this lock was opened: a check the account has no pattern for goes.
  void followSettledSwitch();
  // Whether the session the lock was asked in goes on: its decisions (a miss, the last one, a
  // forgotten or a new pattern) are that session's, never another's or nobody's.
  bool askedInThisSession() const;
  void endStroke();
  void evaluateStroke();
  void creationStep(const std::string& key);
  // The check of the current pattern (check mode, the old-pattern step of update mode).
  void checkStep(const std::string& key);
  // Counts a mismatch against the tries; an unchecked pattern (a store busy) counts nothing.
  AccountCoreDataHelper::PasswordCheck checkKey(const std::string& key);
  void removePatternAndRelogin(bool isForgot);
  void setButtonAction(const std::string& titleKey, void (DrawPatternLockViewController::*action)());
  void ignoreAction();
  void redoAction();
  void forgotAction();
  std::shared_ptr<kit::ImageView> dotAt(kit::Point pointInLockView) const;

  std::weak_ptr<DrawPatternLockDelegate> delegate_;
  std::int32_t drawMode_ = kDrawModeCheck;
  bool canBeClosed_ = false;
  std::vector<int> paths_;
  std::int32_t createCount_ = 2;
  std::string recordKey_;
  std::shared_ptr<DrawPatternLockView> lockView_;
  std::shared_ptr<kit::ImageView> backgroundView_;
  std::shared_ptr<kit::Label> hintLabel_;
  std::shared_ptr<kit::Button> button_;
  bool hasInLockView_ = false;
  std::shared_ptr<kit::AlertView> forgotAlert_;
  std::uint64_t askedIn_ = 0;  // the generation of the session the lock was shown in
};

}  // namespace kestrova
