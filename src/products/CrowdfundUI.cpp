/*
 * Shared building blocks for the crowdfunding screens: image lookups that return null instead of a
 * blank picture, a red button and labels preset with the screens' colours and fonts, and form
 * table layout helpers. It also has centred toasts, an alert-based error reporter, project page
 * addresses made by appending to resourceBaseAddress(), and money text built from integer fen. The
 * kestrova-namespace functions at the end map a project's status number to the tag colour and
 * picture, using the same numbering as statusTagImageName.
 */
#include "products/CrowdfundUI.h"

#include <cmath>
#include <cstdlib>

#include "api/ApiHosts.h"
#include "api/CrowdFundRecords.h"
#include "api/KestrovaRequest.h"
#include "kit/foundation/Format.h"
#include "kit/foundation/Localized.h"
#include "kit/graphics/PackagedImage.h"
#include "kit/ui/Toast.h"
#include "ui/ImageUtilities.h"
#include "ui/KTAlertView.h"

namespace kestrova::crowdfundui {

kit::ImagePtr packageImage(const std::string& name) {
  // The callers draw a picture of their own (or none) when the package has none.
  if (!kit::isPackagedImage(name)) return nullptr;
  // A packaged image that loads with zero width also counts as missing, so callers never get an
  // empty picture back.
  auto image = kit::imageNamed(name);
  return image && image->size().width > 0 ? image : nullptr;
}

kit::ImagePtr rightArrowImage() { return packageImage("userCenter_cell_arrow"); }

kit::ImagePtr stretchedImage(const std::string& name) {
  auto image = packageImage(name);
  return image ? stretchableImageByCenter(*image) : nullptr;
}

// The red fill lies under the optional artwork, so the button stays red when any of the three
// pictures is missing. Each state's picture is set only when it loads.
std::shared_ptr<kit::Button> redButton(const kit::Rect& frame, const std::string& title) {
  auto button = std::make_shared<kit::Button>(frame);
  button->setTitle(title);
  button->setTitleColor(kit::Color::white());
  // Disabled titles are white at 60% opacity.
  button->setTitleColor(kit::Color::white(1, 0.6), kit::controlstate::Disabled);
  button->setBackgroundColor(kRed);
  button->setCornerRadius(3);
  if (auto normal = stretchedImage("btn_default_red.png")) button->setBackgroundImage(normal);
  if (auto focus = stretchedImage("btn_focus_red.png")) button->setBackgroundImage(focus, kit::controlstate::Highlighted);
  if (auto off = stretchedImage("btn_disabled_red.png")) button->setBackgroundImage(off, kit::controlstate::Disabled);
  return button;
}

std::shared_ptr<kit::Label> label(const kit::Rect& frame, double fontSize, const kit::Color& color) {
  auto l = std::make_shared<kit::Label>(frame);
  l->setFont(kit::Font::system(fontSize));
  l->setTextColor(color);
  return l;
}

// Status 2 has no case of its own and shares the default picture with any unknown value;
// projectStatusTagColor matches this with its colours.
std::string statusTagImageName(uint32_t crowdFundStatus) {
  switch (crowdFundStatus) {
    case 0:
      return "img_tip_default_or_2";
    case 1:
      return "img_tip_default_red";
    case 3:
      return "img_tip_default_gray";
    default:
      return "img_tip_default_or";
  }
}

// Later checks overwrite earlier ones. A project not yet open with a package of status 0 yields
// the package's message, but a package of status 1 with stock left keeps the project's message.
// Status 2 and a remainCount of 0 give the same sold-out text.
std::string purchaseBlocker(const CrowdFundProject& project, const CrowdFundPackage& package) {
  std::string message;
  if (project.timeStatus == 0) message = "该项目尚未开放购买";
  if (package.status == 0) {
    message = "该套餐尚未开放购买";
  } else if (package.status == 3) {
    message = "该套餐已关闭购买";
  } else if (package.status == 2 || package.remainCount == 0) {
    message = "该套餐已售罄";
  }
  return message;
}

// The table runs from top down to the view's bottom: a 667-point-tall view with top 64 gives a
// table at y 64 that is 603 tall.
std::shared_ptr<kit::TableView> formTable(const kit::View& view, double top) {
  const auto size = view.bounds().size;
  auto table = std::make_shared<kit::TableView>(kit::Rect{0, top, size.width, size.height - top});
  table->setBackgroundColor(kBackground);
  table->setSeparatorStyle(kit::TableViewSeparatorStyle::None);
  return table;
}

// Only the origin moves and the height is kept, so moving to a smaller top also raises the bottom
// edge by the same amount.
void slideTable(const std::shared_ptr<kit::TableView>& table, double top, double seconds) {
  kit::View::animate(seconds, [table, top] {
    auto frame = table->frame();
    frame.origin.y = top;
    table->setFrame(frame);
  });
}

// Unlike stretchedImage, this loads by file name without the package check, and treats only an
// empty image as missing.
kit::ImagePtr stretchedFile(const std::string& name) {
  const kit::Image image = kit::Image::named(name);
  if (image.isEmpty()) return nullptr;
  return stretchableImageByCenter(image);
}

std::shared_ptr<kit::Label> addLabel(kit::View& parent, double fontSize, const kit::Color& color,
                                     const kit::Rect& frame) {
  auto l = std::make_shared<kit::Label>(frame);
  l->setFont(kit::Font::system(fontSize));
  l->setTextColor(color);
  l->setBackgroundColor(kit::Color::clear());
  parent.addSubview(l);
  return l;
}

void checkToast(const std::string& text) { kit::Toast::show(text, 1.0, kit::ToastPosition::Center); }
void outcomeToast(const std::string& text) { kit::Toast::show(text, 3.0, kit::ToastPosition::Center); }
void noNetworkToast() { outcomeToast(kit::localizedString("no_network_string")); }

// No delegate is given, so nothing is told of the button tap.
void alert(kit::Asker asker, const std::string& title, const std::string& message,
           const std::string& button) {
  auto view = std::make_shared<KTAlertView>(std::move(asker), title, message,
                                            std::weak_ptr<kit::AlertViewDelegate>(), button);
  view->show();
}

// Matches the session-ended code whether it arrives as is or negated.
bool ofEndedSession(const kit::Error& error) {
  return error.code == KTResultCodeSessionEnded || error.code == -KTResultCodeSessionEnded;
}

void tipError(kit::Asker asker, const kit::Error& error) {
  if (error.code == KTResultCodeSessionInvalid || ofEndedSession(error)) return;
  if (error.code == KTResultCodeNoNetwork) return noNetworkToast();
  // The alert's message is the error's domain field.
  alert(std::move(asker), kit::localizedString("alert_title"), error.domain,
        kit::localizedString("alert_confirm"));
}

// The id is appended as given: id 42 gives the resource base followed by
// /crowdfund/project_pic/42.jpg; the three page addresses below follow the same pattern.
std::string projectPictureURL(const std::string& projectId) {
  return resourceBaseAddress() + "/crowdfund/project_pic/" + projectId + ".jpg";
}
std::string projectDetailURL(const std::string& projectId) {
  return resourceBaseAddress() + "/crowdfund/detail_" + projectId + ".html";
}
std::string projectRightsURL(const std::string& projectId) {
  return resourceBaseAddress() + "/crowdfund/rights_" + projectId + ".html";
}
std::string agreementURL(const std::string& projectId) {
  return resourceBaseAddress() + "/helpcenter/agreement_" + projectId + ".html";
}

int64_t fen(double amount) { return std::isfinite(amount) ? static_cast<int64_t>(std::llround(amount)) : 0; }

// Splits into yuan and cents by integer division, then takes their magnitudes so the sign is
// written once: -1234 gives "-12.34" and -5 gives "-0.05", where the sign would otherwise be lost
// because the yuan part is 0.
std::string plainYuanText(int64_t fen) {
  const int64_t whole = std::llabs(fen / 100);
  const int64_t cents = std::llabs(fen % 100);
  return kit::stringWithFormat("%s%lld.%02lld", fen < 0 ? "-" : "", static_cast<long long>(whole),
                               static_cast<long long>(cents));
}

// Puts the yuan sign and a space in front of the plain amount, e.g. 250 gives "¥ 2.50".
std::string yuanText(int64_t fen) { return "¥ " + plainYuanText(fen); }

}  // namespace kestrova::crowdfundui

namespace kestrova {

// Uses the same state numbers as statusTagImageName: 0, 1 and 3 have their own colours, and 2 or
// any other value is orange.
kit::Color projectStatusTagColor(uint32_t status) {
  switch (status) {
    case 0:
      return kit::Color::rgba(1.0, 0.65, 0.25);
    case 1:
      return crowdfundui::kRed;
    case 3:
      return crowdfundui::grey(170);
    default:
      return crowdfundui::kOrange;
  }
}

// Null whenever the tag picture is missing from the package.
kit::ImagePtr projectStatusTagBackground(uint32_t status) {
  return crowdfundui::stretchedImage(crowdfundui::statusTagImageName(status));
}

std::string projectPictureAddress(const std::string& projectId) { return crowdfundui::projectPictureURL(projectId); }

}  // namespace kestrova
