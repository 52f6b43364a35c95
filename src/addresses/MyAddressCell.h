#pragma once
// The address book's rows: the drawn address over two actions that a left swipe reveals,
// "设为默认" and "删除", and the transparent overlay that routes touches while a row is open.

#include <functional>
#include <memory>

#include "api/AddressRecords.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/View.h"

namespace kestrova {

class MyAddressCell;

class MyAddressCellDelegate {
 public:
  virtual ~MyAddressCellDelegate() = default;
  virtual void addressCellBeginEditing(MyAddressCell& /*cell*/) {}
  virtual void addressCellEndEditing(MyAddressCell& /*cell*/) {}
  virtual void addressCellClickToDelete(MyAddressCell& /*cell*/) {}
  virtual void addressCellClickToSetDefaultAdress(MyAddressCell& /*cell*/) {}
};

// One address: the consignee and phone on the first line, the street below, the default mark and
// a disclosure arrow on the right.
class MyAddressView : public kit::View {
 public:
  explicit MyAddressView(const kit::Rect& frame);
  std::string className() const override { return "MyAddressView"; }

  const std::shared_ptr<AddressModel>& address() const { return address_; }
  void setAddress(std::shared_ptr<AddressModel> address);
  void setSelected(bool selected);
  bool isSelected() const { return !defaultLabel_->isHidden(); }

  const std::shared_ptr<kit::Label>& nameLabel() const { return nameLabel_; }
  const std::shared_ptr<kit::Label>& phoneLabel() const { return phoneLabel_; }
  const std::shared_ptr<kit::Label>& addressLabel() const { return addressLabel_; }
  const std::shared_ptr<kit::Label>& defaultLabel() const { return defaultLabel_; }

 private:
  std::shared_ptr<AddressModel> address_;
  std::shared_ptr<kit::Label> nameLabel_;
  std::shared_ptr<kit::Label> phoneLabel_;
  std::shared_ptr<kit::Label> addressLabel_;
  std::shared_ptr<kit::Label> defaultLabel_;
  std::shared_ptr<kit::ImageView> arrowView_;
  std::shared_ptr<kit::View> bottomLine_;
};

class MyAddressCell : public kit::TableViewCell {
 public:
  static constexpr double kOpenOffset = -130;
  static constexpr double kSlideDuration = 0.3;
  static double cellHeight() { return 68; }

  explicit MyAddressCell(const std::string& reuseIdentifier);
  std::string className() const override { return "MyAddressCell"; }

  void updateWithAddress(std::shared_ptr<AddressModel> address);
  // 0 shows the default mark; any other value hides it.
  void setStatus(int status);

  bool editable() const { return editable_; }
  void setEditable(bool editable) { editable_ = editable; }
  bool cellEditing() const { return cellEditing_; }
  void setCellEditing(bool editing) { cellEditing_ = editing; }
  void setDelegate(std::weak_ptr<MyAddressCellDelegate> delegate) { delegate_ = std::move(delegate); }

  // Slides the address aside to show the actions (only from the closed place).
  void beginEditAnimation();
  // Slides it back (only when open); the buttons hide and `completion` runs when it has arrived.
  void endEditAnimationWithBlock(std::function<void()> completion);
  void endEditAnimation() { endEditAnimationWithBlock(nullptr); }
  bool isSlidOpen() const;

  // The swipes, as the recognizers call them.
  void swipeLeft();
  void swipeRight();

  void setHighlighted(bool highlighted, bool animated = false) override;
  void setSelected(bool selected, bool animated = false) override;

  const std::shared_ptr<MyAddressView>& addressView() const { return addressView_; }
  const std::shared_ptr<kit::Button>& deleteButton() const { return deleteButton_; }
  const std::shared_ptr<kit::Button>& defaultButton() const { return defaultButton_; }

 private:
  std::shared_ptr<MyAddressCellDelegate> delegate() const { return delegate_.lock(); }
  void buildViews();

  std::shared_ptr<MyAddressView> addressView_;
  std::shared_ptr<kit::Button> deleteButton_;
  std::shared_ptr<kit::Button> defaultButton_;
  bool editable_ = true;
  bool cellEditing_ = false;
  bool built_ = false;
  std::weak_ptr<MyAddressCellDelegate> delegate_;
};

class MyAddressOverlayView;

class MyAddressOverlayViewDelegate {
 public:
  virtual ~MyAddressOverlayViewDelegate() = default;
  // The view that takes a touch at `point` (overlay coordinates).
  virtual kit::View* overlayViewDidHitTest(MyAddressOverlayView& overlay, kit::Point point) = 0;
};

class MyAddressOverlayView : public kit::View {
 public:
  explicit MyAddressOverlayView(const kit::Rect& frame) : kit::View(frame) {}
  std::string className() const override { return "MyAddressOverlayView"; }
  void setDelegate(std::weak_ptr<MyAddressOverlayViewDelegate> delegate) { delegate_ = std::move(delegate); }
  kit::View* hitTest(kit::Point point) override;

 private:
  std::weak_ptr<MyAddressOverlayViewDelegate> delegate_;
};

}  // namespace kestrova
