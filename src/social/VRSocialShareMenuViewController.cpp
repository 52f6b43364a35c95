/*
 * Drives the share menus. The base controller builds a full-screen clear root view, puts a close
 * button under the menu view that its subclass makes, and points the menu's delegate back at
 * itself. Choosing a platform hands the content to that platform's component, whose outcome comes
 * back to shareMenuResultHandler. That handler reports success or cancel, shows an alert for the
 * failures listed in alertFor, and otherwise reports the failure and closes. Phone controllers
 * slide the menu in from below the bottom edge, the pad layer centres it, and the pad direct
 * controller frames the grid in a bubble with an arrow pointing at a target view.
 */
#include "kit/ui/Window.h"
#include "social/VRSocialShareMenuViewController.h"

#include <algorithm>

#include "kit/graphics/GraphicsContext.h"
#include "kit/ui/Application.h"
#include "social/VRSocialError.h"
#include "social/VRSocialScreenSupport.h"
#include "social/VRSocialShareManager.h"
#include "social/VRSocialTheme.h"
#include "social/VRSocialUtility.h"

namespace social {

namespace {

// One alert's text: the error code it answers, its message, its cancel button's title, and an
// optional second button's title (null for none).
struct AlertText {
  int code;
  const char* message;
  const char* cancel;
  const char* other;
};

// The failures the user can mend outside the app: an alert, and the menu stays.
const AlertText* alertFor(int code) {
  // Searched in order. A code that is not listed gives null, so shareMenuResultHandler reports the
  // failure and closes instead of alerting. Only the mail entry has a second button, which
  // alertViewClickedButton answers at index 1.
  static const AlertText texts[] = {
      {errorcode::kWXNotInstalled, "该手机还没有安装微信，请您进行确认", "确定", nullptr},
      {errorcode::kWXTooOld, "微信版本过低，无法分享到朋友圈，请您进行确认", "确定", nullptr},
      {errorcode::kSMSFailed, "该手机目前无法发送短信，请您进行确认", "确定", nullptr},
      {errorcode::kMailFailed, "该手机暂时无法发送邮件，请您进行设置", "取消", "确定"},
      {errorcode::kQQNotInstalled, "该手机还没有QQ客户端，请您进行确认", "确定", nullptr},
      {errorcode::kQQUnsupported, "QQ客户端版本过低，无法完成分享，请您进行确认", "确定", nullptr},
  };
  for (const auto& text : texts)
    if (text.code == code) return &text;
  return nullptr;
}

}  // namespace

VRSocialShareMenuViewController::VRSocialShareMenuViewController(std::shared_ptr<VRSocialShareContent> content,
                                                                 std::vector<std::string> supportPlatforms,
                                                                 VRSocialResultBlock result)
    : content_(std::move(content)), supportPlatforms_(std::move(supportPlatforms)), result_(std::move(result)) {}

// Null when menuView_ is not a share menu view, as with the pad bubble, which is a plain view
// holding the grid; that controller sets the grid's delegate itself in presentBubble.
VRSocialShareMenuView* VRSocialShareMenuViewController::gridOrList() const {
  return dynamic_cast<VRSocialShareMenuView*>(menuView_.get());
}

void VRSocialShareMenuViewController::loadView() {
  auto root = std::make_shared<kit::View>(kit::mainScreenBounds());
  root->setBackgroundColor(kit::Color::clear());
  setView(root);
  menuView_ = makeMenuView();

  // Added before the menu view, so it lies under the menu and catches taps outside it, which
  // cancel.
  backCloseButton_ = std::make_shared<kit::Button>(root->bounds());
  backCloseButton_->setAutoresizingMask(kit::autoresizing::FlexibleSize);
  // The action holds only a weak pointer: the controller owns the button, so a strong capture
  // would keep both alive.
  std::weak_ptr<VRSocialShareMenuViewController> weak =
      std::static_pointer_cast<VRSocialShareMenuViewController>(shared_from_this());
  backCloseButton_->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto self = weak.lock()) self->shareMenuDidCancel();
  });
  root->addSubview(backCloseButton_);

  auto delegate = std::static_pointer_cast<VRSocialShareMenuViewDelegate>(weak.lock());
  if (auto* menu = gridOrList()) menu->setDelegate(delegate);
  root->addSubview(menuView_);
  menuView_->setNeedsLayout();
}

// Disabled so that a tap on the backdrop while the menu closes cannot cancel a second time.
void VRSocialShareMenuViewController::viewControllerWillClose() { backCloseButton_->setEnabled(false); }

void VRSocialShareMenuViewController::shareMenuDidCancel() {
  // Keeps the controller alive while the result block and close run, in case either drops its last
  // owner.
  auto keep = shared_from_this();
  if (result_) result_(kStatusCancel, std::nullopt, nullptr, std::nullopt);
  close(true);
}

void VRSocialShareMenuViewController::selectPlatformWithShareType(const std::string& platform) {
  // An unknown platform gives no component, so the choice is ignored and the menu stays open.
  auto component = VRSocialShareManager::getShareInstanceWithPlatformType(platform);
  if (!component) return;
  // The completion captures a strong pointer, so the controller lives until the component answers.
  auto me = std::static_pointer_cast<VRSocialShareMenuViewController>(shared_from_this());
  component->shareForShareMenu(me, platform, content_,
                               [me](int status, std::optional<std::string> p, kit::Value response,
                                    std::optional<VRSocialError> error) {
                                 me->shareMenuResultHandler(status, std::move(p), std::move(response),
                                                            std::move(error));
                               });
}

void VRSocialShareMenuViewController::shareMenuResultHandler(int status, std::optional<std::string> platform,
                                                             kit::Value response, std::optional<VRSocialError> error) {
  auto keep = shared_from_this();
  // Success and cancel are passed on without closing the menu here. Any status other than these
  // and failure is ignored.
  if (status == kStatusSuccess || status == kStatusCancel) {
    if (result_) result_(status, std::move(platform), std::move(response), std::nullopt);
    return;
  }
  if (status != kStatusFailure) return;
  // Without an error the code is 0, and the failure is handled like any other unlisted one.
  const int code = error ? error->code() : 0;
  if (const AlertText* text = alertFor(code)) {
    std::vector<std::string> others;
    if (text->other) others.emplace_back(text->other);
    // The controller is the alert's delegate, and the menu stays open behind the alert.
    auto alert = std::make_shared<kit::AlertView>(
        *this, "提示", text->message,
        std::static_pointer_cast<kit::AlertViewDelegate>(
            std::static_pointer_cast<VRSocialShareMenuViewController>(shared_from_this())),
        std::string(text->cancel), others);
    alert->show();
    return;
  }
  if (result_) {
    result_(kStatusFailure, std::move(platform), nullptr, std::move(error));
  } else if (error) {
    VRSocialUtility::showErrorAlertWithError(error->toError());
  }
  close(true);
}

void VRSocialShareMenuViewController::alertViewClickedButton(kit::AlertView&, int buttonIndex) {
  if (buttonIndex == 1) kit::Application::shared().openURL("mailto://");
}

// --- Phone menus --------------------------------------------------------------------------------------

void VRSocialSharePhoneMenuViewController::viewControllerWillShow() {
  // The menu is laid out first so its height is known. The centre then puts its top on the
  // screen's bottom edge, out of sight. With a 640-point screen and a 200-point menu, the centre y
  // is 740; viewControllerWillOnForeground moves it to 540, with its bottom flush with the edge.
  menuView_->layoutIfNeeded();
  menuView_->layoutSubviews();
  const double w = view()->bounds().width();
  const double h = view()->bounds().height();
  menuView_->setCenter(kit::Point{w / 2, h + menuView_->bounds().height() / 2});
}

void VRSocialSharePhoneMenuViewController::viewControllerWillOnForeground() {
  const double w = view()->bounds().width();
  const double h = view()->bounds().height();
  menuView_->setCenter(kit::Point{w / 2, h - menuView_->bounds().height() / 2});
}

// Uses the same off-screen centre as on show, so going to the background slides the menu back
// down.
void VRSocialSharePhoneMenuViewController::viewControllerWillOnBackground() {
  const double w = view()->bounds().width();
  const double h = view()->bounds().height();
  menuView_->setCenter(kit::Point{w / 2, h + menuView_->bounds().height() / 2});
}

// Only marks the menu for a new layout after the rotation.
void VRSocialSharePhoneMenuViewController::willRotateToInterfaceOrientation(int, double) {
  menuView_->setNeedsLayout();
}

std::shared_ptr<kit::View> VRSocialShareListMenuViewController::makeMenuView() {
  return std::make_shared<VRSocialShareListMenuView>(supportPlatforms_);
}

std::shared_ptr<kit::View> VRSocialShareMatrixMenuViewController::makeMenuView() {
  return std::make_shared<VRSocialShareMatrixMenuView>(supportPlatforms_);
}

// --- Pad layer ----------------------------------------------------------------------------------------

std::shared_ptr<kit::View> VRSocialShareMatrixMenuViewController_iPad_Layer::makeMenuView() {
  return std::make_shared<VRSocialShareMatrixMenuView_iPad>(supportPlatforms_, true);
}

void VRSocialShareMatrixMenuViewController_iPad_Layer::loadView() {
  VRSocialShareMenuViewController::loadView();
  // Corner rounding follows the theme flag, and clipping keeps the grid inside the rounded
  // corners.
  if (themeFlag(themekey::kCornerFlag)) menuView_->setCornerRadius(8);
  menuView_->setClipsToBounds(true);
}

// Starts below the bottom edge, as the phone menus do; foreground then moves it to the middle of
// the screen.
void VRSocialShareMatrixMenuViewController_iPad_Layer::viewControllerWillShow() {
  menuView_->layoutSubviews();
  menuView_->setCenter(
      kit::Point{view()->bounds().width() / 2, view()->bounds().height() + menuView_->bounds().height() / 2});
}

void VRSocialShareMatrixMenuViewController_iPad_Layer::viewControllerWillOnForeground() {
  menuView_->setCenter(kit::Point{view()->bounds().width() / 2, view()->bounds().height() / 2 + 0.5});
}

void VRSocialShareMatrixMenuViewController_iPad_Layer::viewControllerWillOnBackground() {
  menuView_->setCenter(
      kit::Point{view()->bounds().width() / 2, view()->bounds().height() + menuView_->bounds().height() / 2});
}

void VRSocialShareMatrixMenuViewController_iPad_Layer::willRotateToInterfaceOrientation(int, double) {
  menuView_->setNeedsLayout();
}

// --- Pad bubble ---------------------------------------------------------------------------------------

VRSocialBubbleArrow::VRSocialBubbleArrow(kit::Color fill, kit::Color border) : fill_(fill), border_(border) {
  setBackgroundColor(kit::Color::clear());
  setUserInteractionEnabled(false);
}

void VRSocialBubbleArrow::setPointsUp(bool up) {
  up_ = up;
  setNeedsDisplay();
}

void VRSocialBubbleArrow::draw(kit::GraphicsContext& context) {
  const double w = bounds().width();
  const double h = bounds().height();
  // The base overlaps the bubble's border by one point so the two read as one shape.
  const kit::Point tip{w / 2, up_ ? 0.0 : h};
  // Pointing up puts the tip at the top and the base one point below the view's bottom; pointing
  // down mirrors this.
  const kit::Point left{0, up_ ? h + 1 : -1};
  const kit::Point right{w, up_ ? h + 1 : -1};
  context.beginPath();
  context.moveTo(left);
  context.lineTo(tip);
  context.lineTo(right);
  context.closePath();
  context.setFillColor(fill_);
  context.fillPath();
  // The outline is drawn open, from left to tip to right, so no line is stroked along the base
  // where it meets the bubble.
  context.beginPath();
  context.moveTo(left);
  context.lineTo(tip);
  context.lineTo(right);
  context.setStrokeColor(border_);
  context.setLineWidth(1);
  context.strokePath();
}

VRSocialShareMatrixMenuViewController_iPad_Direct::VRSocialShareMatrixMenuViewController_iPad_Direct(
    std::shared_ptr<VRSocialShareContent> content, std::vector<std::string> supportPlatforms,
    std::shared_ptr<kit::View> targetView, VRSocialResultBlock result)
    : VRSocialShareMenuViewController(std::move(content), std::move(supportPlatforms), std::move(result)),
      targetView_(targetView) {}

std::shared_ptr<kit::View> VRSocialShareMatrixMenuViewController_iPad_Direct::makeMenuView() {
  // The grid is laid out first because its size sets the bubble's frame. The bubble stays hidden
  // until presentBubble, and the arrow takes the bubble's colours.
  grid_ = std::make_shared<VRSocialShareMatrixMenuView_iPad>(supportPlatforms_, false);
  grid_->layoutSubviews();
  const bool dark = isDarkMenuStyle();
  auto bubble = std::make_shared<kit::View>(
      kit::Rect(0, 0, grid_->bounds().width(), grid_->bounds().height()));
  bubble->setBackgroundColor(dark ? grey(26, 0.82) : grey(255, 0.97));
  bubble->setBorderWidth(1);
  bubble->setBorderColor(dark ? grey(38) : grey(255, 0.97));
  bubble->setCornerRadius(themeFlag(themekey::kCornerFlag) ? 8 : 0);
  bubble->addSubview(grid_);
  bubble->setHidden(true);
  arrow_ = std::make_shared<VRSocialBubbleArrow>(bubble->backgroundColor(), bubble->borderColor());
  arrow_->setHidden(true);
  // The grid tells the controller; the bubble only frames it.
  return bubble;
}

void VRSocialShareMatrixMenuViewController_iPad_Direct::presentBubble() {
  auto target = targetView_.lock();
  // Set here because gridOrList finds no share menu view in the bubble.
  grid_->setDelegate(std::static_pointer_cast<VRSocialShareMenuViewDelegate>(
      std::static_pointer_cast<VRSocialShareMenuViewController>(shared_from_this())));
  const kit::Rect area = view()->bounds();
  kit::Rect anchor(area.width() / 2, area.height() / 2, 0, 0);
  // With no target, or a target outside any window, the anchor is a zero-size rect at the root's
  // centre.
  if (target && target->window()) anchor = target->convertRectTo(target->bounds(), nullptr);
  const double w = menuView_->bounds().width();
  const double h = menuView_->bounds().height();
  // Centred on the anchor, then clamped into the root's width. Example: root 768 by 1024, anchor
  // (100, 50, 40, 30), bubble 320 by 200. Then x = 120 − 160 = −40, clamped to 0; y = 50 + 30 + 10
  // = 90, and 90 + 200 fits, so the bubble sits below.
  double x = anchor.origin.x + anchor.width() / 2 - w / 2;
  x = std::max(0.0, std::min(x, area.width() - w));
  double y = anchor.origin.y + anchor.height() + kArrowHeight;
  const bool below = y + h <= area.height();
  // Otherwise the bubble goes above the anchor, clamped at the top edge.
  if (!below) y = std::max(0.0, anchor.origin.y - kArrowHeight - h);
  menuView_->setFrame(kit::Rect(x, y, w, h));
  menuView_->setHidden(false);
  menuView_->setAlpha(0);
  // The arrow's tip on the target's middle, its base kept clear of the bubble's rounded corners.
  const double inset = menuView_->cornerRadius() + kArrowWidth / 2;
  const double tipX =
      std::clamp(anchor.origin.x + anchor.width() / 2, x + inset, std::max(x + inset, x + w - inset));
  // Added once, beside the bubble in its superview, so the bubble's clipping does not cut the
  // arrow off.
  if (!arrow_->superview() && menuView_->superview()) menuView_->superview()->addSubview(arrow_);
  arrow_->setPointsUp(below);
  arrow_->setFrame(
      kit::Rect(tipX - kArrowWidth / 2, below ? y - kArrowHeight : y + h, kArrowWidth, kArrowHeight));
  arrow_->setHidden(false);
  arrow_->setAlpha(0);
  // Bubble and arrow both start at alpha 0 and fade in together over 0.2 seconds.
  kit::View::animate(0.2, [bubble = menuView_, arrow = arrow_] {
    bubble->setAlpha(1);
    arrow->setAlpha(1);
  });
}

void VRSocialShareMatrixMenuViewController_iPad_Direct::dismissBubble() {
  menuView_->setHidden(true);
  if (arrow_) arrow_->setHidden(true);
}

bool VRSocialShareMatrixMenuViewController_iPad_Direct::isBubbleShown() const { return !menuView_->isHidden(); }

void VRSocialShareMatrixMenuViewController_iPad_Direct::viewControllerWillOnForeground() { presentBubble(); }

void VRSocialShareMatrixMenuViewController_iPad_Direct::viewControllerWillOnBackground() { dismissBubble(); }

void VRSocialShareMatrixMenuViewController_iPad_Direct::willRotateToInterfaceOrientation(int orientation, double) {
  // Orientation codes 3 and 4 count as landscape. The bubble is hidden only when a rotation
  // changes between landscape and not; didRotateFromInterfaceOrientation shows it again after the
  // same change.
  const bool nowLandscape = orientation == 3 || orientation == 4;
  if (nowLandscape != isLandscape()) dismissBubble();
}

void VRSocialShareMatrixMenuViewController_iPad_Direct::didRotateFromInterfaceOrientation(int previous) {
  const bool wasLandscape = previous == 3 || previous == 4;
  if (wasLandscape != isLandscape()) presentBubble();
}

}  // namespace social
