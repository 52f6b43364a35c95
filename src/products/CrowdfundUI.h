#pragma once
// What the crowdfunding screens share: their colours, the red button, the centred toasts, the
// error alert, the page addresses under the resource base, and money shown from whole fen.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/foundation/Error.h"
#include "kit/ui/Asker.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "kit/ui/View.h"

namespace kestrova {
class CrowdFundPackage;
class CrowdFundProject;
}  // namespace kestrova

namespace kestrova::crowdfundui {

inline kit::Color grey(int level) { return kit::Color::white(level / 255.0); }
inline const kit::Color kBackground = kit::Color::white(0.937);
inline const kit::Color kOrange = kit::Color::rgba(1.0, 0.447, 0);
inline const kit::Color kDarkText = kit::Color::white(49 / 255.0);
inline const kit::Color kLightText = kit::Color::white(165 / 255.0);
inline const kit::Color kBlue = kit::Color::rgba(0, 138 / 255.0, 1);
inline const kit::Color kRed = kit::Color::rgba(240 / 255.0, 34 / 255.0, 22 / 255.0);

// The red full-width button: "btn_default_red.png" / "btn_focus_red.png" stretched about the
// centre, over a red fill for when the artwork is missing; dimmer while disabled.
std::shared_ptr<kit::Button> redButton(const kit::Rect& frame, const std::string& title);
// A package image; none when the package lacks it.
kit::ImagePtr packageImage(const std::string& name);
// The right-pointing arrow of tappable rows.
kit::ImagePtr rightArrowImage();
// A package image stretched about its centre; none when the package lacks it.
kit::ImagePtr stretchedImage(const std::string& name);
// The bundled picture file of that name stretched about its centre; none when the file is missing.
kit::ImagePtr stretchedFile(const std::string& name);
std::shared_ptr<kit::Label> label(const kit::Rect& frame, double fontSize, const kit::Color& color);
// A label on a clear background, added to `parent`.
std::shared_ptr<kit::Label> addLabel(kit::View& parent, double fontSize, const kit::Color& color,
                                     const kit::Rect& frame = kit::Rect());

// The status tag picture of a project by its raising state: 0 not started, 1 target reached,
// 3 ended short, anything else raising.
std::string statusTagImageName(uint32_t crowdFundStatus);

// Why a package cannot be bought now, empty when it can; the package's own state speaks over the
// project's.
std::string purchaseBlocker(const CrowdFundProject& project, const CrowdFundPackage& package);

// A form's plain table filling `view` below the navigation bar at `top`.
std::shared_ptr<kit::TableView> formTable(const kit::View& view, double top);
// Slides a form's table to `top` over `seconds`, as the keyboard comes and goes.
void slideTable(const std::shared_ptr<kit::TableView>& table, double top, double seconds);

// Toasts centred on the screen: 1 s for input checks, 3 s for outcomes.
void checkToast(const std::string& text);
void outcomeToast(const std::string& text);
void noNetworkToast();
// An alert with one button; `title` and `button` are shown as given.
void alert(kit::Asker asker, const std::string& title, const std::string& message, const std::string& button);
// The screens' way of showing a failed request: nothing for an ended session (the account
// service already brings up the login) or for a request of a session that has since ended, the
// no-network toast, else the alert with the message.
void tipError(kit::Asker asker, const kit::Error& error);
// Whether a request was refused or its answer dropped because its session had ended (the order
// requests carry the code negated).
bool ofEndedSession(const kit::Error& error);

// Pages and pictures of a project under the resource base.
std::string projectPictureURL(const std::string& projectId);
std::string projectDetailURL(const std::string& projectId);
std::string projectRightsURL(const std::string& projectId);
std::string agreementURL(const std::string& projectId);

// A fen amount as the service sends it (a double holding whole fen), rounded to whole fen.
int64_t fen(double amount);
// "¥ %.2f" of whole fen, exact for any amount a form can reach.
std::string yuanText(int64_t fen);
// "%.2f" of whole fen.
std::string plainYuanText(int64_t fen);

}  // namespace kestrova::crowdfundui

namespace kestrova {

// The look of a project, shared by its detail and the home screen's project cards.
// The status tag colour of a project state (its picture is crowdfundui::statusTagImageName).
kit::Color projectStatusTagColor(uint32_t crowdFundStatus);
// That image stretched about its centre, none while the package lacks it.
kit::ImagePtr projectStatusTagBackground(uint32_t crowdFundStatus);
// The project's picture under the resource base.
std::string projectPictureAddress(const std::string& projectId);

}  // namespace kestrova
