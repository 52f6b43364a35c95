#pragma once
// The cards of "我的项目": one held project each, with its state, pitch and progress, and two halves
// below that open the project's producer badges and its consumer rights. The frames are worked
// out once per holding on the data source's queue; the card only places its views by them.
#include <memory>
#include <string>

#include "api/CrowdFundRecords.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "ui/BaseCell.h"
#include "ui/CellContentView.h"
#include "ui/DataSource.h"

namespace kestrova {

class MyCrowfundCell;

// The card's two halves, as its content view reports them to the cell.
class CrowfundContentDelegate {
 public:
  virtual ~CrowfundContentDelegate() = default;
  virtual void clickBouns() = 0;
  virtual void clickElement() = 0;
};

// The card's two halves, as the cell reports them to the list.
class CrowfundCellDelegate {
 public:
  virtual ~CrowfundCellDelegate() = default;
  virtual void clickBounsBy(MyCrowfundCell& cell) = 0;
  virtual void clickElementBy(MyCrowfundCell& cell) = 0;
};

class MyCrowfundDisplayInfo : public CellDisplayInfo {
 public:
  kit::Rect titleFrame, descFrame, progressLabelFrame, progressFrame, horLineFrame, verLineFrame;
  kit::Rect elementTitleFrame, elementDetailFrame, elementButtonFrame;
  kit::Rect bounsTitleFrame, bounsDetailFrame, bounsButtonFrame;
};

class MyCrowfundContentView : public CellContentView {
 public:
  using CellContentView::CellContentView;
  ~MyCrowfundContentView() override;
  std::string className() const override { return "MyCrowfundContentView"; }

  static constexpr const char* kBonusTitle = "制片人权益章（个）";
  static constexpr const char* kElementTitle = "消费权益（项）";

  void initSubviews() override;
  void update() override;
  void draw(kit::GraphicsContext& context) override;
  void setHilighted(bool hilighted) override;

  void clickBouns();
  void clickElement();

  std::weak_ptr<CrowfundContentDelegate> delegate;

  // --- For tests.
  const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<kit::Label>& statusLabel() const { return statusLabel_; }
  const std::shared_ptr<kit::Label>& descLabel() const { return descLabel_; }
  const std::shared_ptr<kit::Label>& bounsDetailLabel() const { return bounsDetailLabel_; }
  const std::shared_ptr<kit::Label>& elementDetailLabel() const { return elementDetailLabel_; }
  const std::shared_ptr<kit::Button>& bounsButton() const { return bounsButton_; }
  const std::shared_ptr<kit::Button>& elementButton() const { return elementButton_; }
  const std::shared_ptr<kit::View>& progressBar() const { return progressBar_; }

 private:
  std::shared_ptr<kit::ImageView> statusImageView_;
  std::shared_ptr<kit::Label> titleLabel_, statusLabel_, descLabel_;
  std::shared_ptr<kit::View> progressTrack_, progressBar_;
  std::shared_ptr<kit::Button> bounsButton_, elementButton_;
  kit::Control::ActionId bounsAction_ = 0, elementAction_ = 0;
  std::shared_ptr<kit::Label> bounsTitleLabel_, bounsDetailLabel_, elementTitleLabel_, elementDetailLabel_;
};

class MyCrowfundCell : public BaseCell, public CrowfundContentDelegate {
 public:
  explicit MyCrowfundCell(kit::TableViewCellStyle style = kit::TableViewCellStyle::Default,
                          std::string reuseIdentifier = "MyCrowfundCell");
  std::string className() const override { return "MyCrowfundCell"; }

  // The row layout of one holding (any thread: no views). Texts are measured wrapping by
  // character; the pitch shows at most four lines.
  static std::shared_ptr<MyCrowfundDisplayInfo> displayInfoForData(const CrowdFundProjectAsset& asset,
                                                                   double screenWidth);
  // The rights shown in the consumer half: all rights but the badges, never below 0.
  static int32_t consumerRightCount(const CrowdFundProjectAsset& asset);

  ContentViewClass contentViewClass() const override;
  void initContentView() override;
  void clickBouns() override;
  void clickElement() override;

  std::weak_ptr<CrowfundCellDelegate> delegate;
};

class MyCrowfundDataSource : public DataSource<std::shared_ptr<CrowdFundProjectAsset>> {
 public:
  std::weak_ptr<CrowfundCellDelegate> cellDelegate;

  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

 protected:
  std::shared_ptr<CellDisplayInfo> displayInfoForItem(const Row& item) override;
  std::string cellIdentifierForItem(const Row&) override { return "MyCrowfundCell"; }
};

}  // namespace kestrova
