#pragma once
// The holding rows of my finance: the layout record, the content view, the cell and the data
// source. A row shows the product's icon and name with the new-income dot, two lines of figures
// (income and held amount for a fund; expected yield and held amount, or the identity-card hint,
// for a bank or insurance product) and an arrow; consecutive rows form one card.
#include <memory>
#include <string>

#include "api/AccountRecords.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "ui/BaseCell.h"
#include "ui/CellContentView.h"
#include "ui/DataSource.h"
#include "ui/RemoteImageLoader.h"

namespace kestrova {

class MyFinanceCellDisplayInfo : public CellDisplayInfo {
 public:
  kit::Rect titleRect, iconRect, backgroundRect, incomRect, investRect, statusRect, indicatorRect, lineRect,
      arrowRect;
};

class MyFinanceCellContentView : public CellContentView {
 public:
  using CellContentView::CellContentView;

  static kit::Font titleFont() { return kit::Font::system(15); }

  void initSubviews() override;
  void update() override;
  void setHilighted(bool hilighted) override;
  void setRoundCornerType(unsigned type);
  unsigned roundCornerType() const { return roundCornerType_; }

  // The newest income as text ("--" when the service left it out).
  static std::string newestIncome(const AccountItemAsset& holding);
  // The account's identity-card state: audited (3), in review (2), or to upload (1, 4).
  static bool isIdentifyAuthStatusHasAuth(int32_t status) { return status == 3; }
  static bool isIdentifyAuthStatusAuthing(int32_t status) { return status == 2; }
  static std::string identifyStatusDesc(int32_t status);
  // Whether the new-income dot is on for a product.
  static bool hasNewIncome(const std::string& itemId);

  const std::shared_ptr<kit::ImageView>& iconView() const { return iconView_; }
  const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<kit::Label>& incomeLabel() const { return incomeLabel_; }
  const std::shared_ptr<kit::Label>& investLabel() const { return investLabel_; }
  const std::shared_ptr<kit::Label>& statusLabel() const { return statusLabel_; }
  const std::shared_ptr<kit::ImageView>& statusIcon() const { return statusIcon_; }
  const std::shared_ptr<kit::ImageView>& indicatorView() const { return indicatorView_; }
  const std::shared_ptr<kit::ImageView>& backgroundView() const { return backgroundView_; }

 private:
  void applyBackground();

  std::shared_ptr<kit::ImageView> iconView_;
  std::shared_ptr<kit::Label> titleLabel_;
  std::shared_ptr<kit::Label> incomeLabel_;
  std::shared_ptr<kit::Label> investLabel_;
  std::shared_ptr<kit::ImageView> backgroundView_;
  std::shared_ptr<kit::Label> statusLabel_;
  std::shared_ptr<kit::ImageView> statusIcon_;
  std::shared_ptr<kit::ImageView> indicatorView_;
  std::shared_ptr<kit::View> lineView_;
  std::shared_ptr<kit::ImageView> arrowView_;
  RemoteImageLoader iconLoader_;
  unsigned roundCornerType_ = 0;
};

class MyFinanceCell : public BaseCell {
 public:
  static constexpr double kCellHeight = 90;

  explicit MyFinanceCell(kit::TableViewCellStyle style = kit::TableViewCellStyle::Default,
                         std::string reuseIdentifier = "");
  ContentViewClass contentViewClass() const override;
  // The layout of a holding's row for a screen `screenWidth` wide (any thread; no views).
  static std::shared_ptr<MyFinanceCellDisplayInfo> displayInfoForData(const AccountItemAsset& holding,
                                                                      double screenWidth);
};

class MyFinanceDataSource : public DataSource<std::shared_ptr<AccountItemAsset>> {
 public:
  static constexpr const char* kCellIdentifier = "MyFinanceCell";

  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

 protected:
  std::shared_ptr<CellDisplayInfo> displayInfoForItem(const Row& item) override;
  std::string cellIdentifierForItem(const Row&) override { return kCellIdentifier; }
};

}  // namespace kestrova
