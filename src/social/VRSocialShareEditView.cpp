/*
 * Implements the share sheet where the user edits the text, keeps or drops the picture and
 * position, and picks bound platforms before handing the share to a delegate. The constructor only
 * derives state. Subviews are made lazily by build(), on the first firstLoadPlatform or
 * layoutSubviews, because build needs shared_from_this for weak callbacks. selectedPlatforms_
 * drives the text limit, the counter, the share-to line and the switch states. The picture
 * download and the reverse geocoding answer asynchronously through weak pointers, so late replies
 * after the sheet is gone are dropped. placeCommon finds header and box subviews by their tags.
 */
#include "social/VRSocialShareEditView.h"
#include "kit/ui/Window.h"

#include <algorithm>

#include "kit/device/DeviceOrientation.h"
#include "kit/foundation/Text.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/Toast.h"
#include "social/VRSocialAPIRequest.h"
#include "social/VRSocialBaseViewController.h"
#include "social/VRSocialConfig.h"
#include "social/VRSocialPopTipView.h"
#include "social/VRSocialScreenSupport.h"
#include "social/VRSocialShareSupport.h"
#include "social/VRSocialSwitch.h"
#include "social/VRSocialTheme.h"
#include "social/VRSocialUserInfo.h"
#include "social/VRSocialUtility.h"

namespace social {

namespace {

// Title colour of the location badge while the position is included.
const kit::Color kLocationOn = kit::Color::rgba(0.31, 0.51, 0.69);
const kit::Color kLightGrey = kit::Color::white(0.67);
// Shown both while the address is still loading and after the user removes the position.
constexpr const char* kLocationClosed = "editmodal/VRSocialShareEditLocationClose.png";

// Shared look for the character counter and the location badge.
void styleBadge(kit::View& view) {
  view.setBackgroundColor(kit::Color::white(0.97));
  view.setCornerRadius(8);
  view.setBorderColor(kit::Color::white(0.8));
  view.setBorderWidth(0.5);
}

}  // namespace

VRSocialShareEditView::VRSocialShareEditView(std::shared_ptr<VRSocialShareContent> content)
    : kit::View(kit::mainScreenBounds()), content_(std::move(content)) {
  // Only the last picture is shown, but any picture enables the preview, its toggle and the
  // narrower text view.
  hasImage_ = !content_->imageObjects.empty();
  showImage_ = hasImage_;
  auto config = VRSocialConfig::currentConfig();
  // Status 0 means no location badge at all, 1 means the position is included, and 2 means the
  // user removed it. Status 1 requires both the configuration's permission and a position in the
  // content.
  locationInfoStatus_ = (config->isLocationAvailable && content_->location) ? 1 : 0;
  const auto share = config->platformList(VRSocialConfig::kSharePlatform);
  // Keeps the auth list's order, intersected with the share list and without kQQDenglu. For
  // example, auth [A, kQQDenglu, B] with share [B, A] gives [A, B].
  for (const auto& platform : config->platformList(VRSocialConfig::kAuthPlatform)) {
    if (platform == platformtype::kQQDenglu) continue;
    if (std::find(share.begin(), share.end(), platform) != share.end()) supportPlatforms_.push_back(platform);
  }
}

// A platform counts as bound only when the user vector has info for it and its token is valid.
bool VRSocialShareEditView::tokenValid(const std::string& platform) const {
  auto info = VRSocialUserVector::defaultUserVector()->getUserInfoWithPlatformType(platform);
  return info && info->isTokenInfoValid();
}

// Runs once, guarded by built_. shared_from_this requires that the view is already owned by a
// shared_ptr. The closures capture weak pointers so they never keep the sheet alive.
void VRSocialShareEditView::build() {
  built_ = true;
  const bool pad = VRSocialBaseViewController::isPad();
  auto me = std::static_pointer_cast<VRSocialShareEditView>(shared_from_this());
  std::weak_ptr<VRSocialShareEditView> weak = me;
  // Until the sheet goes: a turn of the phone hides the tips and lays the sheet out again.
  orientationObserver_ = kit::NotificationCenter::defaultCenter().addObserver(
      kit::kDeviceOrientationDidChangeNotification, [weak](const kit::Notification&) {
        if (auto self = weak.lock()) self->deviceOrientationDidChange();
      });

  // Frames are left empty here. placeCommon sets them on every layout.
  header_ = std::make_shared<kit::View>();
  // placeCommon looks these views up with viewWithTag, so each tag must stay unique within its
  // parent.
  header_->setTag(kHeader);
  header_->setBackgroundColor(themeColor(themekey::kHeaderBackground).value_or(grey(246)));
  addSubview(header_);
  contentArea_ = std::make_shared<kit::View>();
  contentArea_->setTag(kContent);
  contentArea_->setBackgroundColor(pad ? kit::Color::white(1, 0.97) : grey(246));
  addSubview(contentArea_);

  auto rule = std::make_shared<kit::ImageView>(stretchableBundleImage(
      pad ? "sharemenu_ipad/VRSocialShareMenuSplitLine_light.png" : "common/VRSocialAuthSplitLine.png", 0, 1, 0, 1));
  rule->setTag(kHeaderRule);
  header_->addSubview(rule);
  auto title = std::make_shared<kit::Label>();
  title->setTag(kTitle);
  title->setText("分享内容");
  title->setTextAlignment(kit::TextAlignment::Center);
  title->setFont(kit::Font::system(17));
  title->setTextColor(themeColor(themekey::kHeaderTitle).value_or(kit::Color::black()));
  header_->addSubview(title);
  // Each button calls the given member through the weak pointer, so a tap after the sheet is
  // released does nothing.
  auto makeHeaderButton = [&](int tag, const char* text, void (VRSocialShareEditView::*action)()) {
    auto button = std::make_shared<kit::Button>();
    button->setTag(tag);
    button->setTitle(std::string(text));
    button->setBackgroundImage(themeImage(themekey::kHeaderButton));
    button->setTitleColor(themeColor(themekey::kHeaderButtonTitle).value_or(grey(60)));
    button->titleLabel()->setFont(kit::Font::system(15));
    button->addAction(kit::ControlEvent::TouchUpInside, [weak, action](kit::Control&) {
      if (auto self = weak.lock()) ((*self).*action)();
    });
    header_->addSubview(button);
    return button;
  };
  makeHeaderButton(kCancel, "取消", &VRSocialShareEditView::doClose);
  shareButton_ = makeHeaderButton(kShare, "分享", &VRSocialShareEditView::doShare);

  inputBox_ = std::make_shared<kit::ImageView>(stretchableBundleImage("editmodal/VRSocialShareEditInput_bg.png", 5, 5, 5, 5));
  inputBox_->setTag(kInputBox);
  inputBox_->setUserInteractionEnabled(true);
  // When the bundle has no input background, a plain bordered white box is drawn instead.
  if (!inputBox_->image()) {
    inputBox_->setBackgroundColor(kit::Color::white());
    inputBox_->setBorderColor(kit::Color::white(0.85));
    inputBox_->setBorderWidth(1);
    inputBox_->setCornerRadius(5);
  }
  contentArea_->addSubview(inputBox_);

  textView_ = std::make_shared<kit::TextView>();
  textView_->setTag(kTextView);
  textView_->setText(content_->description);
  textView_->setFont(kit::Font::system(pad ? 16 : 14));
  textView_->setTextColor(grey(20));
  textView_->setBackgroundColor(kit::Color::clear());
  textView_->setShowsVerticalScrollIndicator(false);
  // The view receives text changes to refresh the counter, and it intercepts the return key.
  textView_->setDelegate(std::static_pointer_cast<kit::TextViewDelegate>(me));
  inputBox_->addSubview(textView_);

  // The normal image is the default picture, and the highlighted image is the real one.
  // Highlighted therefore means the picture will be shared.
  preview_ = std::make_shared<kit::ImageView>(bundleImage("editmodal/VRSocialShareEditDefaultImage.png"));
  preview_->setTag(kPreview);
  preview_->setContentMode(kit::ContentMode::ScaleAspectFill);
  preview_->setClipsToBounds(false);
  inputBox_->addSubview(preview_);
  auto frame = std::make_shared<kit::ImageView>(stretchableBundleImage("editmodal/VRSocialShareEditPic_bg.png", 5, 5, 5, 5));
  frame->setTag(kPreviewFrame);
  preview_->addSubview(frame);
  imageMark_ = std::make_shared<kit::ImageView>(bundleImage("editmodal/VRSocialShareEditImageAdd.png"));
  imageMark_->setHighlightedImage(bundleImage("editmodal/VRSocialShareEditImageSelected.png"));
  imageMark_->setTag(kImageMark);
  preview_->addSubview(imageMark_);
  // The toggle is given the preview's frame in placeCommon, so it is an invisible tap area over
  // the picture.
  auto toggle = std::make_shared<kit::Button>();
  toggle->setTag(kImageToggle);
  toggle->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto self = weak.lock()) self->doCancelImage();
  });
  inputBox_->addSubview(toggle);

  if (hasImage_) {
    const ImageObject& last = content_->imageObjects.back();
    // A thumbnail is preferred over the source. A URL source is downloaded only when there is no
    // thumbnail.
    if (last.thumbImage) {
      if (auto image = imageOf(*last.thumbImage)) preview_->setHighlightedImage(std::make_shared<const kit::Image>(*image));
    } else if (const auto* url = std::get_if<ImageURL>(&last.sourceImage)) {
      // A failed status, a non-binary reply or a released preview leaves the default image in
      // place.
      std::weak_ptr<kit::ImageView> previewWeak = preview_;
      VRSocialAPIRequest::shareAPIRequest()->getWebDataWithUrl(
          url->url, [previewWeak](int status, std::optional<std::string>, kit::Value response, std::optional<VRSocialError>) {
            auto preview = previewWeak.lock();
            if (!preview || status != kStatusSuccess || !response.is_binary()) return;
            kit::Bytes data(response.get_binary().begin(), response.get_binary().end());
            if (auto image = imageFromData(data)) preview->setHighlightedImage(std::make_shared<const kit::Image>(*image));
          });
    } else if (const auto* image = std::get_if<kit::Image>(&last.sourceImage)) {
      preview_->setHighlightedImage(std::make_shared<const kit::Image>(*image));
    } else if (const auto* data = std::get_if<kit::Bytes>(&last.sourceImage)) {
      if (auto image = imageFromData(*data)) preview_->setHighlightedImage(std::make_shared<const kit::Image>(*image));
    }
    // The sheet starts with the picture included.
    preview_->setHighlighted(true);
    imageMark_->setHighlighted(true);
  } else {
    // Without a picture there is nothing to toggle, so the preview, its mark and the tap area stay
    // hidden.
    preview_->setHidden(true);
    imageMark_->setHidden(true);
    toggle->setHidden(true);
  }

  counter_ = std::make_shared<kit::Label>();
  counter_->setTag(kCounter);
  counter_->setFont(kit::Font::system(11));
  counter_->setTextAlignment(kit::TextAlignment::Center);
  styleBadge(*counter_);
  inputBox_->addSubview(counter_);

  if (locationInfoStatus_ != 0) {
    location_ = std::make_shared<kit::Button>();
    location_->setTag(kLocation);
    location_->titleLabel()->setFont(kit::Font::system(11));
    location_->setContentHorizontalAlignment(kit::HorizontalAlignment::Right);
    styleBadge(*location_);
    location_->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
      if (auto self = weak.lock()) self->closeLocationInfo();
    });
    location_->setTitle(std::string("  正在获取位置"));
    location_->setTitleColor(kLightGrey);
    location_->setImage(bundleImage(kLocationClosed));
    inputBox_->addSubview(location_);
    // Status 1 implies the content has a position, so the dereference has a value here.
    VRSocialAPIRequest::shareAPIRequest()->getGeoPositionInfoWithLocation(
        *content_->location,
        [weak](int status, std::optional<std::string>, kit::Value response, std::optional<VRSocialError>) {
          auto self = weak.lock();
          if (!self) return;
          // Any failure falls back to the unknown-address text. An address is used only when the
          // reply's numeric status is 0 and result.formatted_address is a string.
          std::string address = "未知位置";
          if (status == kStatusSuccess && response.is_object() && response.contains("status") &&
              response["status"].is_number() && response["status"] == 0 && response.contains("result") &&
              response["result"].is_object() && response["result"].contains("formatted_address") &&
              response["result"]["formatted_address"].is_string())
            address = response["result"]["formatted_address"].get<std::string>();
          // The first address delivered while the position is included is kept in geoInfo_ for
          // later re-enabling.
          self->doUpdateLocationInfo(address);
        });
  }

  shareTo_ = std::make_shared<kit::Label>();
  shareTo_->setTag(kShareTo);
  shareTo_->setFont(kit::Font::system(14));
  shareTo_->setTextColor(grey(60));
  // The share-to line is shown on the tablet only.
  shareTo_->setHidden(!pad);
  contentArea_->addSubview(shareTo_);

  table_ = std::make_shared<kit::TableView>();
  table_->setTag(kPlatformTable);
  table_->setSeparatorStyle(kit::TableViewSeparatorStyle::None);
  table_->setShowsVerticalScrollIndicator(false);
  // On the tablet the table is sized in placeCommon to hold every row, so it never needs to
  // scroll.
  table_->setScrollEnabled(!pad);
  auto tableBackground =
      std::make_shared<kit::ImageView>(stretchableBundleImage("editmodal/VRSocialShareEditPlatform_bg.png", 5, 5, 5, 5));
  if (tableBackground->image()) {
    table_->setBackgroundColor(kit::Color::clear());
    table_->setBackgroundView(tableBackground);
  } else {
    table_->setBackgroundColor(kit::Color::white());
    table_->setCornerRadius(5);
    table_->setBorderColor(kit::Color::white(0.85));
    table_->setBorderWidth(1);
  }
  table_->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(me));
  table_->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(me));
  contentArea_->addSubview(table_);
  // No platform is selected yet, so the counter starts from the 140 limit.
  updateCharCount();
}

void VRSocialShareEditView::notice(const std::string& text) { showShortNotice(*this, text); }

// Checks run from strictest to loosest, so the lowest applicable limit wins. For example,
// [kSinaWeibo, kQQDenglu] gives 80, [kQQWeibo] gives 110 and [] gives 140.
int VRSocialShareEditView::textLimit() const {
  auto has = [&](const char* p) {
    return std::find(selectedPlatforms_.begin(), selectedPlatforms_.end(), p) != selectedPlatforms_.end();
  };
  if (has(platformtype::kQQDenglu)) return 80;
  if (has(platformtype::kSinaWeibo) || has(platformtype::kQQWeibo)) return 110;
  return 140;
}

// With a platform, only that one is added, without duplicates. Without one, every bound supported
// platform is selected in table order.
void VRSocialShareEditView::firstLoadPlatform(const std::optional<std::string>& platform) {
  if (!built_) build();
  if (platform) {
    if (std::find(selectedPlatforms_.begin(), selectedPlatforms_.end(), *platform) == selectedPlatforms_.end())
      selectedPlatforms_.push_back(*platform);
  } else {
    for (const auto& p : supportPlatforms_)
      if (tokenValid(p)) selectedPlatforms_.push_back(p);
  }
  table_->reloadData();
  updateCharCount();
  updateShareTip();
}

// Adds the platform once and redraws the rows, so its switch shows on with the bound look.
void VRSocialShareEditView::updateStatusForAddPlatform(const std::string& platform) {
  if (std::find(selectedPlatforms_.begin(), selectedPlatforms_.end(), platform) == selectedPlatforms_.end())
    selectedPlatforms_.push_back(platform);
  table_->reloadData();
  // kQQDenglu has the lowest limit, so the user is pointed at the counter.
  if (platform == platformtype::kQQDenglu) showInputLimitTip();
  updateCharCount();
  updateShareTip();
}

// row is the switch's tag, which is its index in supportPlatforms_. Out-of-range rows are ignored.
void VRSocialShareEditView::switchChanged(int row, bool on) {
  if (row < 0 || static_cast<size_t>(row) >= supportPlatforms_.size()) return;
  const std::string platform = supportPlatforms_[row];
  if (on && !tokenValid(platform)) {
    // Redrawing from state puts the switch back off. The selection changes only later, through
    // updateStatusForAddPlatform.
    table_->reloadData();  // the switch goes back off
    if (VRSocialUtility::isExistenceNetwork()) {
      if (auto delegate = delegate_.lock()) delegate->editViewOpenAuthWithPlatform(platform);
    } else {
      notice(kNoNetworkNotice);
    }
    return;
  }
  if (on) {
    selectedPlatforms_.push_back(platform);
    if (platform == platformtype::kQQDenglu) showInputLimitTip();
  } else {
    // Erase-remove drops every occurrence of the platform.
    selectedPlatforms_.erase(std::remove(selectedPlatforms_.begin(), selectedPlatforms_.end(), platform),
                             selectedPlatforms_.end());
  }
  updateCharCount();
  updateShareTip();
}

void VRSocialShareEditView::updateCharCount() {
  if (!counter_) return;
  // Length is counted in UTF-16 units. For example, 135 units with kSinaWeibo selected gives 110 −
  // 135 = −25.
  const int remaining = textLimit() - static_cast<int>(kit::utf16Length(textView_->text()));
  counter_->setText(std::to_string(remaining));
  // Red at 10 or below, including negative counts.
  counter_->setTextColor(remaining < 11 ? kit::Color::rgba(1, 0, 0) : kLightGrey);
  // The badge is sized from its text in placeCommon, so a longer number needs a new layout.
  setNeedsLayout();
}

void VRSocialShareEditView::updateShareTip() {
  std::string text = "分享到：";
  // Names are joined with a full-width comma after the fixed prefix, in selection order.
  for (size_t i = 0; i < selectedPlatforms_.size(); ++i) text += (i ? "，" : "") + displayName(selectedPlatforms_[i]);
  if (shareTo_) shareTo_->setText(text);
}

// Only direct subviews are searched.
std::vector<std::shared_ptr<VRSocialPopTipView>> VRSocialShareEditView::popTips() const {
  std::vector<std::shared_ptr<VRSocialPopTipView>> tips;
  for (const auto& view : subviews())
    if (auto tip = std::dynamic_pointer_cast<VRSocialPopTipView>(view)) tips.push_back(tip);
  return tips;
}

void VRSocialShareEditView::showInputLimitTip() {
  // At most one tip is shown at a time. Nothing is shown before build has made the counter.
  if (!counter_ || !popTips().empty()) return;
  auto tip = std::make_shared<VRSocialPopTipView>(kInputLimitTip);
  tip->presentPointingAt(*counter_, *this, true);
  std::weak_ptr<VRSocialPopTipView> weakTip = tip;
  // The tip is hidden animated after two seconds. The weak pointer skips a tip that a rotation has
  // already dismissed.
  tipTimer_ = kit::Timer::scheduled(std::chrono::seconds(2), false, [weakTip](kit::Timer&) {
    if (auto shown = weakTip.lock()) shown->dismiss(true);
  });
}

void VRSocialShareEditView::deviceOrientationDidChange() {
  // The tips point at the counter's old position, so they are dropped without animation and the
  // timer is stopped.
  tipTimer_.cancel();
  for (const auto& tip : popTips()) tip->dismiss(false);
  setNeedsLayout();
}

void VRSocialShareEditView::doShare() {
  // Checks run in order: already sharing, network, a platform selected, non-empty text, and then
  // the limit. Each failure shows one notice and returns.
  if (isShareing_) return;
  endEditing(true);
  if (!VRSocialUtility::isExistenceNetwork()) return notice(kNoNetworkNotice);
  if (selectedPlatforms_.empty()) return notice("请选择分享平台");
  const std::string text = textView_->text();
  if (text.empty()) return notice("请填写分享的内容");
  if (static_cast<int>(kit::utf16Length(text)) > textLimit()) return notice("字数超过限制");
  // From here isShareing_ freezes editing, the picture toggle and the location badge. The reload
  // redraws the switches disabled.
  textView_->setEditable(false);
  shareButton_->setEnabled(false);
  isShareing_ = true;
  table_->reloadData();
  if (auto delegate = delegate_.lock())
    delegate->editViewDidShareWithDescription(text, hasImage_ && showImage_, locationInfoStatus_ == 1,
                                              selectedPlatforms_);
}

void VRSocialShareEditView::doClose() {
  endEditing(true);
  if (auto delegate = delegate_.lock()) delegate->editViewDidCancel();
}

void VRSocialShareEditView::doCancelImage() {
  // Each tap flips whether the picture is shared. The highlight state shows the current choice.
  if (isShareing_) return;
  endEditing(true);
  showImage_ = !showImage_;
  preview_->setHighlighted(showImage_);
  imageMark_->setHighlighted(showImage_);
}

void VRSocialShareEditView::closeLocationInfo() {
  if (isShareing_) return;
  // Switches between 1 and 2. Status 0 has no badge, so this is never reached with 0. Re-including
  // shows the kept address without a new request.
  if (locationInfoStatus_ == 2) {
    locationInfoStatus_ = 1;
    doUpdateLocationInfo(geoInfo_);
  } else {
    locationInfoStatus_ = 2;
    doUpdateLocationInfo(std::nullopt);
  }
}

// Ignored while sharing or when no badge exists. geoInfo_ is set only once, from the first address
// given while the position is included.
void VRSocialShareEditView::doUpdateLocationInfo(const std::optional<std::string>& address) {
  if (isShareing_ || !location_) return;
  if (locationInfoStatus_ == 2) {
    location_->setTitle(std::string("  插入位置"));
    location_->setTitleColor(kLightGrey);
    location_->setImage(bundleImage(kLocationClosed));
  } else {
    if (!geoInfo_ && address) geoInfo_ = address;
    location_->setTitle("  " + geoInfo_.value_or(""));
    location_->setTitleColor(kLocationOn);
    location_->setImage(bundleImage("editmodal/VRSocialShareEditLocationOpen.png"));
  }
  setNeedsLayout();
}

bool VRSocialShareEditView::textViewShouldChangeText(kit::TextView&, kit::TextRange, const std::string& replacement) {
  // The return key ends editing instead of inserting a line break.
  if (replacement == "\n") {
    endEditing(true);
    return false;
  }
  return true;
}

void VRSocialShareEditView::textViewDidChange(kit::TextView&) { updateCharCount(); }

// One row per supported platform, whatever the section.
int VRSocialShareEditView::numberOfRows(kit::TableView&, int) { return static_cast<int>(supportPlatforms_.size()); }

std::optional<double> VRSocialShareEditView::heightForRow(kit::TableView&, kit::IndexPath) {
  // These heights match the separator offsets 54 and 65 in cellForRow and the tablet table height
  // of 55 per row.
  return VRSocialBaseViewController::isPad() ? 55 : 66;
}

std::shared_ptr<kit::TableViewCell> VRSocialShareEditView::cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  const std::string& platform = supportPlatforms_[indexPath.row];
  // A fresh cell is made for every call, so no state carries over from an earlier row.
  auto cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Subtitle, "platformCell");
  cell->setSelectionStyle(kit::TableViewCellSelectionStyle::None);
  cell->setBackgroundColor(kit::Color::clear());
  cell->textLabel()->setText(displayName(platform));
  cell->textLabel()->setFont(kit::Font::system(16));
  cell->textLabel()->setTextColor(kit::Color::white(0.2));
  cell->detailTextLabel()->setFont(kit::Font::system(12));
  cell->detailTextLabel()->setTextColor(grey(140));
  cell->imageView()->setFrame(kit::Rect(10, 10, 41, 41));

  auto toggle = std::make_shared<VRSocialSwitch>(kit::Rect(0, 0, 64, 28));
  // The tag carries the row back to switchChanged.
  toggle->setTag(indexPath.row);
  toggle->setBackgroundImage(bundleImage("editmodal/VRSocialShareEditSwitchBackground.png"));
  toggle->setKnobImage(bundleImage("editmodal/VRSocialShareEditSwitch.png"));
  toggle->setOverlayImage(bundleImage("editmodal/VRSocialShareEditSwitchFrame.png"));
  toggle->setKnobOffset(kit::Size{37, 0});
  toggle->setCornerRadius(15);
  // Switches are disabled once sharing has started.
  toggle->setEnabled(!isShareing_);
  std::weak_ptr<VRSocialShareEditView> weak = std::static_pointer_cast<VRSocialShareEditView>(shared_from_this());
  toggle->addAction(kit::ControlEvent::ValueChanged, [weak](kit::Control& control) {
    auto& s = static_cast<VRSocialSwitch&>(control);
    if (auto self = weak.lock()) self->switchChanged(s.tag(), s.isOn());
  });

  // A bound platform gets the coloured icon, a switch reflecting the selection, and the user name
  // or the bound label. An unbound one gets the "_gray" icon and an off switch.
  if (tokenValid(platform)) {
    cell->imageView()->setImage(bundleImage(platformIconName(platform, "")));
    const bool selected =
        std::find(selectedPlatforms_.begin(), selectedPlatforms_.end(), platform) != selectedPlatforms_.end();
    toggle->setOn(selected);
    auto info = VRSocialUserVector::defaultUserVector()->getUserInfoWithPlatformType(platform);
    const std::string name = info && info->userName ? *info->userName : "";
    cell->detailTextLabel()->setText(name.empty() ? "已绑定" : name);
  } else {
    cell->imageView()->setImage(bundleImage(platformIconName(platform, "_gray")));
    toggle->setOn(false);
    cell->detailTextLabel()->setText("未绑定");
  }
  cell->setAccessoryView(toggle);
  // A separator is drawn under every row except the last.
  if (static_cast<size_t>(indexPath.row) + 1 < supportPlatforms_.size()) {
    auto line = std::make_shared<kit::ImageView>(stretchableBundleImage("editmodal/VRSocialShareEditCellLine.png", 0, 2, 0, 2));
    line->setFrame(kit::Rect(5, VRSocialBaseViewController::isPad() ? 54 : 65, tableView.bounds().width() - 10, 2));
    if (!line->image()) line->setBackgroundColor(kit::Color::white(0.9));
    line->setAutoresizingMask(kit::autoresizing::FlexibleWidth);
    cell->addSubview(line);
  }
  return cell;
}

void VRSocialShareEditView::layoutSubviews() {
  if (!built_) build();
  const bool pad = VRSocialBaseViewController::isPad();
  const bool landscape = VRSocialBaseViewController::isLandscape();
  // The tablet sheet has a fixed size, 640×550 in landscape and 550×640 in portrait, centred in
  // its parent. Only the phone uses the landscape frame.
  if (pad) {
    setBounds(landscape ? kit::Rect(0, 0, 640, 550) : kit::Rect(0, 0, 550, 640));
    if (auto* parent = superview()) setCenter(kit::Point{parent->bounds().width() / 2, parent->bounds().height() / 2});
  }
  if (landscape && !pad) setHorizontalFrame();
  else setVerticalFrame();
}

// t is the top inset. Header height is t+44 in portrait and t+32 in landscape. For example, t=20
// in portrait gives a 64-point header, with the content area starting at y=64.
void VRSocialShareEditView::placeCommon(double t, bool landscape) {
  const bool pad = VRSocialBaseViewController::isPad();
  const double w = bounds().width();
  const double h = bounds().height();
  const double hh = landscape ? t + 32 : t + 44;
  header_->setFrame(kit::Rect(0, 0, w, hh));
  contentArea_->setFrame(kit::Rect(0, hh, w, h - hh));
  const double cw = contentArea_->bounds().width();
  const double ch = contentArea_->bounds().height();
  header_->viewWithTag(kHeaderRule)->setFrame(kit::Rect(0, hh - 1, w, 2));
  header_->viewWithTag(kTitle)->setFrame(kit::Rect((cw - 170) / 2, landscape ? t + 6 : t + 12, 170, 20));
  const double bx = pad ? 16 : 10;
  header_->viewWithTag(kCancel)->setFrame(kit::Rect(bx, landscape ? t + 4 : t + 6, 61, landscape ? 24 : 32));
  header_->viewWithTag(kShare)->setFrame(kit::Rect(cw - 61 - bx, landscape ? t + 4 : t + 6, 61, landscape ? 24 : 32));

  kit::Rect box;
  kit::Rect preview;
  if (pad) {
    // The tablet is always laid out as portrait, but its box height follows the real orientation:
    // 159 in landscape and 247 in portrait.
    box = kit::Rect(16, 12, w - 32, VRSocialBaseViewController::isLandscape() ? 159 : 247);
  } else if (landscape) {
    box = kit::Rect(10, 5, w - 20, 68);
  } else {
    box = kit::Rect(10, 11, w - 20, 149);
  }
  inputBox_->setFrame(box);
  const double iw = box.width();
  const double ih = box.height();
  if (pad) preview = kit::Rect(iw - 97, 10, 87, 113);
  else if (landscape) preview = kit::Rect(iw - 50, 4, 40, 48);
  else preview = kit::Rect(iw - 73, 10, 63, 78);
  preview_->setFrame(preview);
  preview_->viewWithTag(kPreviewFrame)->setFrame(kit::Rect(-2, -2, preview.width() + 4, preview.height() + 4));
  inputBox_->viewWithTag(kImageToggle)->setFrame(preview);
  const double bottomGap = landscape ? 22 : 30;
  const double textInset = pad ? 107 : landscape ? 70 : 73;
  // With a picture the text stops short of the preview. For example, in phone portrait the preview
  // starts at iw−73 and the text is iw−73 wide.
  textView_->setFrame(kit::Rect(0, 0, hasImage_ ? iw - textInset : iw, ih - bottomGap));
  const kit::Size tsize = counter_->sizeThatFits(kit::Size{kit::kUnlimited, kit::kUnlimited});
  const double badgeY = landscape ? ih - 20 : ih - 23;
  // The counter is right-aligned and sized to its text plus padding. Phone landscape leaves 98
  // points on its right instead of 28.
  counter_->setFrame(kit::Rect(landscape ? iw - tsize.width - 98 : iw - tsize.width - 28, badgeY, tsize.width + 20,
                               tsize.height + 4));
  if (location_) {
    const kit::Size lsize = location_->sizeThatFits(kit::Size{kit::kUnlimited, kit::kUnlimited});
    location_->setFrame(kit::Rect(8, badgeY, lsize.width + 20, lsize.height + 4));
  }
  // The tablet lays out with the portrait frame in both positions, but its mark follows the turn.
  const bool markTurned = pad ? VRSocialBaseViewController::isLandscape() : landscape;
  imageMark_->setFrame(kit::Rect(preview.width() - 22, preview.height() - (markTurned ? 22 : 23), 20, 20));
  // ib is the box's bottom edge. For example, in phone portrait it is 11+149 = 160, so the table
  // starts at 172 and is ch−185 high.
  const double ib = box.origin.y + box.height();
  if (pad) {
    shareTo_->setFrame(kit::Rect(24, ib + 24, 500, 14));
    // The tablet table holds all rows at 55 each. For example, three platforms give 165.
    table_->setFrame(kit::Rect(16, ib + 50, w - 32, supportPlatforms_.size() * 55.0));
  } else {
    const double gap = landscape ? 13 : 12;
    table_->setFrame(kit::Rect(10, ib + gap, cw - 20, ch - (ib + gap) - 13));
  }
  // The preview's state is reapplied so it matches showImage_ after every layout.
  if (hasImage_) {
    preview_->setHighlighted(showImage_);
    imageMark_->setHighlighted(showImage_);
  }
}

// Portrait frame with the controller's top inset.
void VRSocialShareEditView::setVerticalFrame() { placeCommon(VRSocialBaseViewController::topInset(), false); }

// Same as the portrait frame, but with the shorter landscape header and box.
void VRSocialShareEditView::setHorizontalFrame() { placeCommon(VRSocialBaseViewController::topInset(), true); }

}  // namespace social
