#pragma once
// The share menus' views: a fixed list (one row per platform) and a paged grid (12 to a page) for
// phones, and the grid in a bubble or a centred panel for pads. Each tells its delegate of a choice
// or of a cancel.

#include <memory>
#include <string>
#include <vector>

#include "kit/ui/Button.h"
#include "kit/ui/PageControl.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TableView.h"
#include "kit/ui/View.h"

namespace social {

class VRSocialShareMenuViewDelegate {
 public:
  virtual ~VRSocialShareMenuViewDelegate() = default;
  virtual void shareMenuDidCancel() = 0;
  virtual void selectPlatformWithShareType(const std::string& platform) = 0;
};

class VRSocialShareMenuView : public kit::View {
 public:
  explicit VRSocialShareMenuView(std::vector<std::string> supportPlatforms);
  void setDelegate(std::weak_ptr<VRSocialShareMenuViewDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::vector<std::string>& supportPlatforms() const { return supportPlatforms_; }
  // Action of the cancel button.
  void doClose();
  virtual void setHorizontalFrame() = 0;
  virtual void setVerticalFrame() = 0;

 protected:
  void choose(size_t index);
  std::weak_ptr<VRSocialShareMenuViewDelegate> delegate_;
  std::vector<std::string> supportPlatforms_;
};

class VRSocialShareListMenuView : public VRSocialShareMenuView,
                                  public kit::TableViewDataSource,
                                  public kit::TableViewDelegate {
 public:
  enum Tag { kTopStrip = 401, kFooter = 402, kPanel = 403, kCancel = 404, kTable = 405 };
  static constexpr double kRowHeight = 48;

  explicit VRSocialShareListMenuView(std::vector<std::string> supportPlatforms);
  std::string className() const override { return "VRSocialShareListMenuView"; }

  void layoutSubviews() override;
  void setHorizontalFrame() override { setVerticalFrame(); }
  void setVerticalFrame() override;

  int numberOfRows(kit::TableView& tableView, int section) override;
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView&, kit::IndexPath) override { return kRowHeight; }
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

 private:
  void build();
  bool built_ = false;
};

// The grid of the phone's matrix menu and of both pad menus.
class VRSocialShareGridMenuView : public VRSocialShareMenuView, public kit::ScrollViewDelegate {
 public:
  // The platform's name inside its button.
  static constexpr int kNameLabelTag = 1;

  explicit VRSocialShareGridMenuView(std::vector<std::string> supportPlatforms);
  void selectPlatform(const kit::Button& button);
  void scrollViewDidScroll(kit::ScrollView& scrollView) override;
  int pageCount() const { return static_cast<int>((supportPlatforms_.size() + 11) / 12); }

 protected:
  void buildButtons(int firstTag, const kit::Font& font, const kit::Color& nameColor);
  std::shared_ptr<kit::ScrollView> scroll_;
  std::shared_ptr<kit::PageControl> pageControl_;
  int firstTag_ = 500;
};

class VRSocialShareMatrixMenuView : public VRSocialShareGridMenuView {
 public:
  enum Tag { kTopStrip = 401, kPanel = 402, kFooter = 403, kCancel = 404, kScroll = 405, kPageControl = 406,
             kFirstButton = 500 };

  explicit VRSocialShareMatrixMenuView(std::vector<std::string> supportPlatforms);
  std::string className() const override { return "VRSocialShareMatrixMenuView"; }

  void layoutSubviews() override;
  void setHorizontalFrame() override;
  void setVerticalFrame() override;

 private:
  void build();
  bool built_ = false;
};

// The pads' grid: a header "分享到：" above the pages. The direct one sizes itself once when made.
class VRSocialShareMatrixMenuView_iPad : public VRSocialShareGridMenuView {
 public:
  enum Tag { kPanel = 402, kScroll = 403, kPageControl = 404, kIcon = 405, kLabel = 406, kDivider = 407,
             kFirstButton = 501 };
  static constexpr double kWidth = 320;

  VRSocialShareMatrixMenuView_iPad(std::vector<std::string> supportPlatforms, bool layer);
  std::string className() const override {
    return layer_ ? "VRSocialShareMatrixMenuView_iPad_Layer" : "VRSocialShareMatrixMenuView_iPad_Direct";
  }
  static double heightForCount(size_t count);

  void layoutSubviews() override;
  void setHorizontalFrame() override { place(true); }
  void setVerticalFrame() override { place(false); }

 private:
  void place(bool landscape);
  bool layer_;
};

}  // namespace social
