#pragma once
// The rows of the home screen's funds tab: one card per product with its thumbnail, name and
// description, two yield columns and a sold-out mark. Positions and fonts are measured once per
// product on the data source's queue; the content view only applies them.
#include <memory>
#include <string>

#include "api/ProductRecords.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "ui/BaseCell.h"
#include "ui/CellContentView.h"
#include "ui/CellDisplayInfo.h"
#include "ui/DataSource.h"
#include "ui/RemoteImageLoader.h"

namespace kestrova {

// What the two yield columns of a product read.
struct HomeFinanceTexts {
  std::string sevenTitle;
  std::string sevenValue;
  std::string tenTitle;
  std::string tenValue;

  static HomeFinanceTexts of(const ProductItem& product);
};

// The thumbnail address of a product.
std::string productThumbnailURL(const std::string& itemId);

class HomeFinanceDisplayInfo : public CellDisplayInfo {
 public:
  bool isSoldOut = false;
  kit::Font titleLabelFont = kit::Font::system(15);
  kit::Font descriptionLabelFont = kit::Font::system(14);
  kit::Font profitTitleLabelFont = kit::Font::system(12);
  kit::Font profitValueLabelFont = kit::Font::system(32);
  kit::Rect iconImageViewFrame;
  kit::Rect titleLabelFrame;
  kit::Rect descriptionLabelFrame;
  kit::Rect hLineViewFrame;
  kit::Rect sevenProfitTitleLabelFrame;
  kit::Rect sevenProfitValueLabelFrame;
  kit::Rect vLineViewFrame;
  kit::Rect tenProfitTitleLabelFrame;
  kit::Rect tenProfitValueLabelFrame;
};

class HomeFinanceContentView : public CellContentView {
 public:
  using CellContentView::CellContentView;
  std::string className() const override { return "HomeFinanceContentView"; }

  void initSubviews() override;
  void update() override;
  void setHilighted(bool hilighted) override;

  const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<kit::Label>& sevenProfitValueLabel() const { return sevenProfitValueLabel_; }
  const std::shared_ptr<kit::Label>& tenProfitValueLabel() const { return tenProfitValueLabel_; }
  const std::shared_ptr<kit::View>& soldoutView() const { return soldoutView_; }

 private:
  std::shared_ptr<kit::ImageView> iconImageView_;
  std::shared_ptr<kit::Label> titleLabel_, descriptionLabel_;
  std::shared_ptr<kit::View> hLineView_, vLineView_, topView_, bottomView_;
  std::shared_ptr<kit::Label> sevenProfitTitleLabel_, sevenProfitValueLabel_;
  std::shared_ptr<kit::Label> tenProfitTitleLabel_, tenProfitValueLabel_;
  std::shared_ptr<kit::View> soldoutView_;
  RemoteImageLoader imageLoader_;
};

class HomeFinanceCell : public BaseCell {
 public:
  static constexpr double kCellHeight = 150;

  explicit HomeFinanceCell(kit::TableViewCellStyle style = kit::TableViewCellStyle::Default,
                           std::string reuseIdentifier = "HomeFinanceCell");
  std::string className() const override { return "HomeFinanceCell"; }
  ContentViewClass contentViewClass() const override;
  // Measures one product for a screen `screenWidth` wide; safe off the main thread.
  static std::shared_ptr<HomeFinanceDisplayInfo> displayInfoForData(const ProductItem& product, double screenWidth);
};

class HomeFinanceDataSource : public DataSource<std::shared_ptr<ProductItem>> {
 protected:
  std::shared_ptr<CellDisplayInfo> displayInfoForItem(const Row& item) override;
  std::string cellIdentifierForItem(const Row&) override { return "HomeFinanceCell"; }
};

}  // namespace kestrova
