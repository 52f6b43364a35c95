#pragma once
// The compose sheet: the user edits the share's text, keeps or drops the image and the location,
// and switches on the services to post to. A service without a valid token is bound first (the
// delegate is asked). The sheet only validates and hands the choices to its delegate.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/dispatch/Timer.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TextView.h"
#include "social/VRSocialShareContent.h"

namespace social {

class VRSocialPopTipView;

class VRSocialShareEditViewDelegate {
 public:
  virtual ~VRSocialShareEditViewDelegate() = default;
  virtual void editViewDidCancel() {}
  virtual void editViewDidShareWithDescription(const std::string& /*text*/, bool /*takeImage*/,
                                               bool /*takeLocation*/, const std::vector<std::string>& /*platforms*/) {}
  virtual void editViewOpenAuthWithPlatform(const std::string& /*platform*/) {}
};

class VRSocialShareEditView : public kit::View,
                              public kit::TextViewDelegate,
                              public kit::TableViewDataSource,
                              public kit::TableViewDelegate {
 public:
  enum Tag {
    kHeader = 400, kHeaderRule = 401, kTextView = 402, kCancel = 403, kShare = 404, kImageMark = 406,
    kInputBox = 407, kPreview = 408, kCounter = 409, kLocation = 410, kPlatformTable = 415, kImageToggle = 416,
    kContent = 417, kTitle = 419, kShareTo = 420, kPreviewFrame = 421
  };

  explicit VRSocialShareEditView(std::shared_ptr<VRSocialShareContent> content);
  std::string className() const override { return "VRSocialShareEditView"; }

  void setDelegate(std::weak_ptr<VRSocialShareEditViewDelegate> delegate) { delegate_ = std::move(delegate); }

  void firstLoadPlatform(const std::optional<std::string>& platform);
  void updateStatusForAddPlatform(const std::string& platform);

  void doClose();
  void doShare();
  void doCancelImage();
  void closeLocationInfo();
  void switchChanged(int row, bool on);
  void doUpdateLocationInfo(const std::optional<std::string>& address);

  void updateCharCount();
  void updateShareTip();
  // The QQ zone's limit in a pop-up tip at the counter, for 2 s; one at a time.
  void showInputLimitTip();
  static constexpr const char* kInputLimitTip = "分享至QQ空间上限为80个字";
  // The pop-up tips shown on the sheet.
  std::vector<std::shared_ptr<VRSocialPopTipView>> popTips() const;
  // The phone turned: every pop-up tip goes at once.
  void deviceOrientationDidChange();
  int textLimit() const;

  void layoutSubviews() override;
  void setVerticalFrame();
  void setHorizontalFrame();

  bool textViewShouldChangeText(kit::TextView& textView, kit::TextRange range, const std::string& replacement) override;
  void textViewDidChange(kit::TextView& textView) override;
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

  bool hasImage() const { return hasImage_; }
  bool showImage() const { return showImage_; }
  int locationInfoStatus() const { return locationInfoStatus_; }
  const std::vector<std::string>& supportPlatforms() const { return supportPlatforms_; }
  const std::vector<std::string>& selectedPlatforms() const { return selectedPlatforms_; }
  bool isShareing() const { return isShareing_; }
  const std::shared_ptr<kit::TextView>& textView() const { return textView_; }
  const std::shared_ptr<kit::Label>& counter() const { return counter_; }
  const std::shared_ptr<kit::TableView>& table() const { return table_; }

 private:
  void build();
  void notice(const std::string& text);
  bool tokenValid(const std::string& platform) const;
  void placeCommon(double t, bool landscape);

  std::weak_ptr<VRSocialShareEditViewDelegate> delegate_;
  std::shared_ptr<VRSocialShareContent> content_;
  bool hasImage_ = false;
  bool showImage_ = false;
  int locationInfoStatus_ = 0;
  std::optional<std::string> geoInfo_;
  std::vector<std::string> supportPlatforms_;
  std::vector<std::string> selectedPlatforms_;
  bool isShareing_ = false;
  bool built_ = false;

  std::shared_ptr<kit::View> header_;
  std::shared_ptr<kit::View> contentArea_;
  std::shared_ptr<kit::ImageView> inputBox_;
  std::shared_ptr<kit::TextView> textView_;
  std::shared_ptr<kit::ImageView> preview_;
  std::shared_ptr<kit::ImageView> imageMark_;
  std::shared_ptr<kit::Label> counter_;
  std::shared_ptr<kit::Button> location_;
  std::shared_ptr<kit::Label> shareTo_;
  std::shared_ptr<kit::TableView> table_;
  std::shared_ptr<kit::Button> shareButton_;
  kit::TimerHandle tipTimer_;
  kit::ObserverToken orientationObserver_;
};

}  // namespace social
