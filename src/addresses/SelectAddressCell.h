#pragma once
// The rows of the address choice: the consignee and phone, the street below, and a mark on the
// right (a check on the chosen address, a disclosure arrow on the others).

#include <memory>

#include "api/AddressRecords.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"

namespace kestrova {

class SelectAddressView : public kit::View {
 public:
  explicit SelectAddressView(const kit::Rect& frame);
  std::string className() const override { return "SelectAddressView"; }

  const std::shared_ptr<AddressModel>& address() const { return address_; }
  void setAddress(std::shared_ptr<AddressModel> address);
  bool selected() const { return selected_; }
  void setSelected(bool selected);
  void hilight() { setBackgroundColor(kit::Color::white(227.0 / 255)); }
  void normal() { setBackgroundColor(kit::Color::white()); }
  const std::shared_ptr<kit::ImageView>& indicatorView() const { return indicatorView_; }

 private:
  std::shared_ptr<AddressModel> address_;
  bool selected_ = false;
  std::shared_ptr<kit::Label> nameLabel_;
  std::shared_ptr<kit::Label> phoneLabel_;
  std::shared_ptr<kit::Label> addressLabel_;
  std::shared_ptr<kit::ImageView> indicatorView_;
  std::shared_ptr<kit::Label> checkMark_;
};

class SelectAddressCell : public kit::TableViewCell {
 public:
  static double cellHeight() { return 68; }
  explicit SelectAddressCell(const std::string& reuseIdentifier);
  std::string className() const override { return "SelectAddressCell"; }

  void updateWithAddress(std::shared_ptr<AddressModel> address);
  // 0 marks the row's address as the chosen one.
  unsigned status() const { return status_; }
  void setStatus(unsigned status);
  void setHighlighted(bool highlighted, bool animated = false) override;
  const std::shared_ptr<SelectAddressView>& addressView() const { return addressView_; }

 private:
  std::shared_ptr<SelectAddressView> addressView_;
  unsigned status_ = 1;
};

}  // namespace kestrova
