#pragma once
// What the address and contact screens share: length counting as the service counts it, the
// centred toasts, the form's colours and small views (hairlines, row titles, the red button and the
// editing toolbar shown above the keyboard), the five-row form, keeping the edited row clear of the
// keyboard, and the checks and the progress overlay around a request.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kit/foundation/Error.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TapGuard.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"
#include "kit/ui/Toolbar.h"
#include "kit/ui/View.h"

namespace kestrova::addressui {

// The service stores names and addresses in GB18030 and limits them in its bytes.
size_t gb18030Length(std::string_view utf8);
// Field limits count UTF-16 units, as the phone's text fields do.
size_t utf16Length(std::string_view utf8);
std::string removingSpaces(std::string_view text);

// A toast centred on the screen: 1 s for input checks, 3 s for outcomes.
constexpr double kCheckToast = 1.0;
constexpr double kOutcomeToast = 3.0;
void toast(const std::string& text, double seconds = kOutcomeToast);
void noNetworkToast();

// The right-pointing disclosure arrow of the rows.
inline constexpr const char* kDisclosureImage = "userCenter_cell_arrow";

inline kit::Color grey(int level) { return kit::Color::white(level / 255.0); }
inline const kit::Color kBackground = kit::Color::white(239.0 / 255);
inline const kit::Color kTextColor = kit::Color::white(49.0 / 255);
inline const kit::Color kPlaceholderColor = kit::Color::white(198.0 / 255);
inline const kit::Color kRed = kit::Color::rgba(240.0 / 255, 34.0 / 255, 22.0 / 255);
inline const kit::Color kBlueTint = kit::Color::rgba(0, 138.0 / 255, 1);

// A 0.5-point line in grey 200.
std::shared_ptr<kit::View> hairline(double x, double y, double width);
// A row title: bold 15, grey 102, on white.
std::shared_ptr<kit::Label> rowTitle(const kit::Rect& frame, const std::string& text);
// The full-width red button of the forms, disabled looking dimmer.
std::shared_ptr<kit::Button> redButton(const kit::Rect& frame, const std::string& title);
// A white button with a hairline border and the given title colour.
std::shared_ptr<kit::Button> plainButton(const kit::Rect& frame, const std::string& title,
                                         const kit::Color& titleColor);
// Enables a button, at alpha 1.0, or disables it at alpha 0.3.
void setButtonState(kit::Button* button, bool enabled);

// "取消" and "完成" over the keyboard while a multi-line field edits; both end the editing.
std::shared_ptr<kit::Toolbar> keyboardToolbar(double width, std::function<void()> finish);
// The toolbar's place in `host`: just above the keyboard's 216 points.
kit::Rect keyboardToolbarFrame(const kit::View& host);

// --- The five-row form ------------------------------------------------------------------------------

// Four rows of 44 points and a last one of 60 for the multi-line field.
inline constexpr double kRowHeight = 44;
inline constexpr double kLastRowHeight = 60;
inline constexpr double kFormHeight = 4 * kRowHeight + kLastRowHeight;
// Where the values start, right of the row titles.
inline constexpr double kValueX = 122;

// The white ground of the form at `top`, its top hairline, the row titles and the hairlines under
// the rows (inset but for the last).
void addFormRows(kit::View& into, double top, double width, const std::array<const char*, 5>& titles);
// A borderless one-line field of the form, returning "完成".
std::shared_ptr<kit::TextField> formField(const kit::Rect& frame, const std::string& placeholder,
                                          kit::KeyboardType keyboard,
                                          std::weak_ptr<kit::TextFieldDelegate> delegate);
// The multi-line field of the form's last row.
std::shared_ptr<kit::TextView> formTextView(double top, double width, const std::string& placeholder,
                                            std::weak_ptr<kit::TextViewDelegate> delegate);
// The disclosure arrow at the right edge of a `width` wide screen, centred on `label`.
std::shared_ptr<kit::ImageView> disclosureArrow(double width, const kit::Rect& label);
// A plain table without separators on a clear ground.
std::shared_ptr<kit::TableView> plainTable(const kit::Rect& frame,
                                           std::weak_ptr<kit::TableViewDataSource> dataSource,
                                           std::weak_ptr<kit::TableViewDelegate> delegate);

// --- Editing above the keyboard ------------------------------------------------------------------

// The multi-line field starts editing: its text in the text colour, the toolbar over the keyboard.
void beginTextViewEditing(kit::TextView& textView, kit::Toolbar& toolbar, kit::View& host);
// Lengthens the form once (by 70 points, 140 on the short screens) so its lower rows can scroll up.
void makeRoomForKeyboard(kit::ScrollView& form, const kit::View& host);
// Scrolls the form so the middle of `edited` is no lower than that of what the keyboard leaves.
void scrollAboveKeyboard(kit::ScrollView& form, kit::View& host, double navBarHeight, kit::View& edited);
// Gives the form back its own height and scrolls it to the top.
void restoreAfterKeyboard(kit::ScrollView& form);

// --- Requests ------------------------------------------------------------------------------------

// False, after the no-network toast, when the network is down.
bool networkAvailable();
// False, after the problem's check toast or the no-network toast, when the input may not be sent.
bool readyToSend(const std::optional<std::string>& problem);
// Shows an alert with "取消" and `confirm`, tagged so the screen can tell its alerts apart.
std::shared_ptr<kit::AlertView> showConfirmAlert(kit::Asker asker, const std::string& message,
                                                 const std::string& confirm,
                                                 std::weak_ptr<kit::AlertViewDelegate> delegate, int tag = 0);

// The start of a save or delete: false while the screen's earlier request is still out (the tap
// does nothing); otherwise the progress overlay goes up until afterRequest's completion.
template <class Screen>
bool beginRequest(Screen& screen) {
  if (!screen.requestGuard().enter()) return false;
  kit::ProgressOverlay::showOn(*screen.view(), true);
  return true;
}

// The completion of a request started with beginRequest: nothing once the screen is gone;
// otherwise the overlay comes down and a failure shows its message, or `onSuccess` runs with the
// screen and the request's results.
template <class Screen, class OnSuccess>
auto afterRequest(std::weak_ptr<Screen> weak, OnSuccess onSuccess) {
  return [weak = std::move(weak), onSuccess = std::move(onSuccess)](const std::optional<kit::Error>& error,
                                                                     auto&&... results) {
    auto screen = weak.lock();
    if (!screen) return;
    screen->requestGuard().release();
    kit::ProgressOverlay::hideAllOn(*screen->view(), true);
    if (error) {
      toast(error->domain);
      return;
    }
    onSuccess(*screen, std::forward<decltype(results)>(results)...);
  };
}

}  // namespace kestrova::addressui
