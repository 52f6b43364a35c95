#pragma once
// The rows of the home screen's crowdfunding tab: one card per project with its picture across the
// screen, the name and status tag, a progress bar, and three figures with their captions: the
// amount raised in yuan, the days left and the supporters. The frames are measured once per
// project on the data source's queue; the content view only places and fills its views.
#include <memory>
#include <string>

#include "api/CrowdFundRecords.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "ui/BaseCell.h"
#include "ui/CellContentView.h"
#include "ui/CellDisplayInfo.h"
#include "ui/DataSource.h"
#include "ui/RemoteImageLoader.h"

namespace kestrova {

class CrowFundProgressView;

class HomeCrowfundDisplayInfo : public CellDisplayInfo {
 public:
  kit::Rect imageFrame, titleFrame, progressLabelFrame, progressFrame, moneyFrame, moneyTitleFrame, supportFrame,
      supportTitleFrame, timeFrame, timeTitleFrame, verLineFrameOnLeft, verLineFrameOnRight, horLineFrameOnTop,
      horLineFrameOnBottom;
};

class HomeCrowfundContentView : public CellContentView {
 public:
  using CellContentView::CellContentView;
  std::string className() const override { return "HomeCrowfundContentView"; }
  void initSubviews() override;
  void update() override;
  void setHilighted(bool hilighted) override;

  const std::shared_ptr<kit::ImageView>& pictureView() const { return imageView_; }
  const std::shared_ptr<kit::ImageView>& statusImageView() const { return statusImageView_; }
  const std::shared_ptr<kit::Label>& statusLabel() const { return statusLabel_; }
  const std::shared_ptr<CrowFundProgressView>& progressView() const { return progressView_; }
  const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<kit::Label>& moneyLabel() const { return moneyLabel_; }
  const std::shared_ptr<kit::Label>& timeLabel() const { return timeLabel_; }
  const std::shared_ptr<kit::Label>& supportLabel() const { return supportLabel_; }
  const std::shared_ptr<kit::View>& topLineView() const { return topLineView_; }

 private:
  std::shared_ptr<kit::ImageView> imageView_, statusImageView_;
  std::shared_ptr<kit::View> topLineView_, leftLine_, rightLine_, bottomLine_;
  std::shared_ptr<kit::Label> statusLabel_, titleLabel_, moneyLabel_, timeLabel_, supportLabel_;
  std::shared_ptr<kit::Label> moneyTitleLabel_, timeTitleLabel_, supportTitleLabel_;
  std::shared_ptr<CrowFundProgressView> progressView_;
  RemoteImageLoader imageLoader_;
};

class HomeCrowfundCell : public BaseCell {
 public:
  explicit HomeCrowfundCell(kit::TableViewCellStyle style = kit::TableViewCellStyle::Default,
                            std::string reuseIdentifier = "HomeCrowfundCell");
  std::string className() const override { return "HomeCrowfundCell"; }
  ContentViewClass contentViewClass() const override;
  // The card of one project on a screen `screenWidth` wide; safe off the main thread.
  static std::shared_ptr<HomeCrowfundDisplayInfo> displayInfoForData(const CrowdFundProject& project,
                                                                    double screenWidth);
};

class HomeCrowfundDataSource : public DataSource<std::shared_ptr<CrowdFundProject>> {
 protected:
  std::shared_ptr<CellDisplayInfo> displayInfoForItem(const Row& item) override;
  std::string cellIdentifierForItem(const Row&) override { return "HomeCrowfundCell"; }
};

}  // namespace kestrova
