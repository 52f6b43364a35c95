#pragma once
// A framed box of facts about a product, one title and value per row (fund company, name, code,
// type on the product detail screen). It only shows what it is given and takes no touches.
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/ViewController.h"

namespace kestrova {

// One row: the title at the left, the value from the table's value column (x 120, or further right
// when a title needs it) to the right edge, at most two lines.
class KTDFundDetailCell : public kit::TableViewCell {
 public:
  static constexpr double kValueX = 120;
  explicit KTDFundDetailCell(std::string reuseIdentifier = "FundDetailCell");
  std::string className() const override { return "KTDFundDetailCell"; }
  void layoutSubviews() override;
  double valueX = kValueX;
};

class KTDFundDetailViewController : public kit::ViewController, public kit::TableViewDataSource {
 public:
  // Serves no account: it stays when a session ends.
  bool servesAccount() const override { return false; }
  static constexpr double kRowHeight = 44;

  static std::shared_ptr<KTDFundDetailViewController> create(const kit::Rect& frame,
                                                             std::vector<std::string> titleArray,
                                                             std::vector<std::string> valueArray);
  std::string className() const override { return "KTDFundDetailViewController"; }
  void loadView() override;

  int numberOfRows(kit::TableView& tableView, int section) override;
  std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView,
                                                 kit::IndexPath indexPath) override;

  void updateWithValueArray(std::vector<std::string> valueArray);
  // The box takes the height of the new values' rows; the titles still decide how many rows show.
  void updateWithValueArray(std::vector<std::string> valueArray, std::vector<std::string> titleArray);

  const std::shared_ptr<kit::TableView>& tableView() const { return tableView_; }
  const std::vector<std::string>& titleArray() const { return titleArray_; }
  const std::vector<std::string>& valueArray() const { return valueArray_; }

 private:
  kit::Rect frame_;
  std::vector<std::string> titleArray_;
  std::vector<std::string> valueArray_;
  std::shared_ptr<kit::TableView> tableView_;
};

}  // namespace kestrova
