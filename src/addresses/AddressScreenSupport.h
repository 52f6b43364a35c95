#pragma once
// What the address and contact screens share: length counting as the service counts it, the
// centred toasts, the form's colours and small views (hairlines, row titles, the red button and the
// editing toolbar shown above the keyboard).

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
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

}  // namespace kestrova::addressui
