#pragma once
// The rows of the home screen's crowdfunding tab: a project's name, its pitch, how far it has got
// and its state.
#include <memory>
#include <string>

#include "api/CrowdFundRecords.h"
#include "kit/ui/Label.h"
#include "ui/BaseCell.h"
#include "ui/CellContentView.h"
#include "ui/DataSource.h"

namespace kestrova {

class HomeCrowfundContentView : public CellContentView {
 public:
  using CellContentView::CellContentView;
  std::string className() const override { return "HomeCrowfundContentView"; }
  void initSubviews() override;
  void update() override;

 private:
  std::shared_ptr<kit::Label> nameLabel_, briefLabel_, amountLabel_, stateLabel_;
  std::shared_ptr<kit::View> track_, bar_;
};

class HomeCrowfundCell : public BaseCell {
 public:
  static constexpr double kCellHeight = 120;
  explicit HomeCrowfundCell(kit::TableViewCellStyle style = kit::TableViewCellStyle::Default,
                            std::string reuseIdentifier = "HomeCrowfundCell");
  std::string className() const override { return "HomeCrowfundCell"; }
  ContentViewClass contentViewClass() const override;
};

class HomeCrowfundDataSource : public DataSource<std::shared_ptr<CrowdFundProject>> {
 protected:
  std::shared_ptr<CellDisplayInfo> displayInfoForItem(const Row& item) override;
  std::string cellIdentifierForItem(const Row&) override { return "HomeCrowfundCell"; }
};

}  // namespace kestrova
