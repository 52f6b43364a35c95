#pragma once
// Who asks an overlay's question (an alert, a sheet, a dialog). Every overlay names its asker when it
// is made, so none can be taken for the account's, or for nobody's, by a caller's oversight:
// - a screen's question serves what that screen serves, and lasts no longer than the screen;
// - a public screen may ask about the account (the menu's logout): that question ends with the session;
// - the app's own questions (an update, a pushed notice) have no screen and say what they serve.

#include <memory>
#include <optional>
#include <type_traits>

#include "kit/ui/ViewController.h"

namespace kit {

class Asker {
 public:
  // `screen`'s own question. Implicit, so a screen passes itself: `make_shared<Alert>(*this, …)`.
  Asker(ViewController& screen);  // NOLINT(google-explicit-constructor)
  // A screen held by pointer; a null one is a screen already gone.
  template <class Screen>
  requires std::is_base_of_v<ViewController, Screen> Asker(
      const std::shared_ptr<Screen>& screen)  // NOLINT(google-explicit-constructor)
      : screen_(std::static_pointer_cast<ViewController>(screen)) {}

  // A question `screen` asks about the signed-in user's account, whatever the screen serves.
  static Asker aboutAccount(ViewController& screen);
  // The app's own question, asked for no screen.
  static Asker app(bool servesAccount);

  // The screen that asked, while it lives.
  std::shared_ptr<ViewController> screen() const { return screen_.lock(); }
  // Whether the question is the signed-in user's: it goes when the session ends. A screen's
  // question whose screen is gone counts as the account's, so nothing keeps it.
  bool servesAccount() const;

 private:
  Asker() = default;

  std::weak_ptr<ViewController> screen_;
  std::optional<bool> servesAccount_;
};

}  // namespace kit
