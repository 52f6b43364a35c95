/*
 * Builds the address list row. MyAddressView lays out name, phone, address, a default mark and an
 * arrow, and MyAddressCell places it over two hidden buttons, delete and set-as-default. A left
 * swipe slides the view left to uncover the buttons, and a right swipe or a tap on the open row
 * slides it back, telling the cell's delegate each time. cellEditing_ tracks which state the row
 * is in, and editable_ can block swiping. MyAddressOverlayView lets its delegate decide which view
 * takes a touch.
 */
#include "addresses/MyAddressCell.h"

#include <cmath>

#include "addresses/AddressScreenSupport.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/Window.h"

namespace kestrova {

using addressui::grey;

// --- MyAddressView -------------------------------------------------------------------------------

MyAddressView::MyAddressView(const kit::Rect& frame) : kit::View(frame) {
  setBackgroundColor(kit::Color::white());
  const double width = frame.width();
  // For a 375-point row, the text width is 290 and the phone label starts at 15 + 290 - 120 = 185.
  // That leaves the name label 185 - 10 - 15 = 160 points.
  const double textWidth = width - 85;
  const double phoneX = 15 + textWidth - 120;
  nameLabel_ = std::make_shared<kit::Label>(kit::Rect(15, 13.5, phoneX - 10 - 15, 18));
  phoneLabel_ = std::make_shared<kit::Label>(kit::Rect(phoneX, 13.5, 120, 18));
  phoneLabel_->setTextAlignment(kit::TextAlignment::Right);
  addressLabel_ = std::make_shared<kit::Label>(kit::Rect(15, 39, textWidth, 14));
  for (const auto& label : {nameLabel_, phoneLabel_, addressLabel_}) {
    // The address line uses a 12-point font; the name and phone use 15.
    label->setFont(kit::Font::system(label == addressLabel_ ? 12 : 15));
    label->setTextColor(addressui::kTextColor);
    label->setLineBreakMode(kit::LineBreakMode::TruncateTail);
    label->setNumberOfLines(1);
    addSubview(label);
  }
  defaultLabel_ = std::make_shared<kit::Label>(kit::Rect(width - 25 - 30, (frame.height() - 14) / 2, 30, 14));
  defaultLabel_->setFont(kit::Font::system(12));
  defaultLabel_->setTextColor(grey(165));
  defaultLabel_->setTextAlignment(kit::TextAlignment::Right);
  defaultLabel_->setText("默认");
  defaultLabel_->setHidden(true);
  addSubview(defaultLabel_);
  arrowView_ =
      std::make_shared<kit::ImageView>(kit::Rect(width - 15 - 5.5, (frame.height() - 10) / 2, 5.5, 10));
  arrowView_->setImage(std::make_shared<const kit::Image>(kit::Image::named(addressui::kDisclosureImage)));
  addSubview(arrowView_);
  bottomLine_ = addressui::hairline(0, frame.height() - 0.5, width);
  addSubview(bottomLine_);
}

void MyAddressView::setAddress(std::shared_ptr<AddressModel> address) {
  address_ = std::move(address);
  const auto* contact = address_ ? address_->contact.get() : nullptr;
  nameLabel_->setText(contact ? contact->name : std::string());
  phoneLabel_->setText(contact ? contact->phone : std::string());
  addressLabel_->setText(address_ ? address_->address : std::string());
  // A null address or contact clears the labels rather than leaving old text in a reused cell.
  setNeedsDisplay();
}

// This only shows or hides the default mark; the view's own selection is untouched.
void MyAddressView::setSelected(bool selected) { defaultLabel_->setHidden(!selected); }

// --- MyAddressCell -------------------------------------------------------------------------------

MyAddressCell::MyAddressCell(const std::string& reuseIdentifier)
    : kit::TableViewCell(kit::TableViewCellStyle::Default, reuseIdentifier) {
  buildViews();
}

void MyAddressCell::buildViews() {
  // Sized from the screen width, not from a table, so the buttons line up with the right edge.
  const double width = kit::mainScreenSize().width;
  const double height = cellHeight();
  setFrame(kit::Rect(0, 0, width, height));
  setBackgroundColor(kit::Color::white());
  contentView()->setFrame(kit::Rect(0, 0, width, height));
  auto makeButton = [&](const kit::Rect& frame, const std::string& title, const kit::Color& color) {
    auto button = std::make_shared<kit::Button>(frame);
    button->setTitle(title);
    button->setTitleColor(kit::Color::white());
    button->titleLabel()->setFont(kit::Font::system(14));
    button->setBackgroundColor(color);
    button->setHidden(true);
    contentView()->addSubview(button);
    return button;
  };
  // The buttons sit at the right edge behind addressView_, which is added after them, so they are
  // seen only when the view slides left. Delete takes the rightmost 55 points and set-as-default
  // the 75 before it.
  deleteButton_ =
      makeButton(kit::Rect(width - 55, 0, 55, height), "删除", kit::Color::rgba(1, 59.0 / 255, 48.0 / 255));
  defaultButton_ = makeButton(kit::Rect(width - 55 - 75, 0, 75, height), "设为默认", grey(199));
  addressView_ = std::make_shared<MyAddressView>(kit::Rect(0, 0, width, height));
  contentView()->addSubview(addressView_);

  // Taps pass the cell itself to the delegate and do nothing when no delegate is set.
  deleteButton_->addAction(kit::ControlEvent::TouchUpInside, [this](kit::Control&) {
    if (auto d = delegate()) d->addressCellClickToDelete(*this);
  });
  defaultButton_->addAction(kit::ControlEvent::TouchUpInside, [this](kit::Control&) {
    if (auto d = delegate()) d->addressCellClickToSetDefaultAdress(*this);
  });
  auto left = std::make_shared<kit::SwipeGesture>();
  left->setDirection(kit::SwipeGesture::Left);
  left->addAction([this](kit::GestureRecognizer&) { swipeLeft(); });
  auto right = std::make_shared<kit::SwipeGesture>();
  right->setDirection(kit::SwipeGesture::Right);
  right->addAction([this](kit::GestureRecognizer&) { swipeRight(); });
  contentView()->addGestureRecognizer(left);
  contentView()->addGestureRecognizer(right);
  built_ = true;
}

void MyAddressCell::updateWithAddress(std::shared_ptr<AddressModel> address) {
  addressView_->setAddress(std::move(address));
}

// Status 0 shows the default mark; any other value hides it.
void MyAddressCell::setStatus(int status) { addressView_->setSelected(status == 0); }

// trunc makes an offset under one point count as closed. For example, x = -0.5 truncates to 0 and
// is closed, while x = -1.2 truncates to -1 and is open.
bool MyAddressCell::isSlidOpen() const { return std::trunc(addressView_->frame().x()) <= -1; }

void MyAddressCell::beginEditAnimation() {
  // Only a closed row slides open. The buttons are shown before the animation so they are
  // uncovered as the view moves.
  if (std::trunc(addressView_->frame().x()) != 0) return;
  deleteButton_->setHidden(false);
  defaultButton_->setHidden(false);
  auto view = addressView_;
  kit::View::animate(kSlideDuration, [view] {
    kit::Rect frame = view->frame();
    frame.origin.x = kOpenOffset;
    view->setFrame(frame);
  });
}

void MyAddressCell::endEditAnimationWithBlock(std::function<void()> completion) {
  // This does nothing on a row that isn't open. The buttons are hidden only after the slide back
  // ends, and then the completion runs.
  if (std::trunc(addressView_->frame().x()) > -1) return;
  auto view = addressView_;
  std::weak_ptr<kit::Button> del = deleteButton_;
  std::weak_ptr<kit::Button> def = defaultButton_;
  kit::View::animate(
      kSlideDuration,
      [view] {
        kit::Rect frame = view->frame();
        frame.origin.x = 0;
        view->setFrame(frame);
      },
      [del, def, completion = std::move(completion)](bool) {
        if (auto b = del.lock()) b->setHidden(true);
        if (auto b = def.lock()) b->setHidden(true);
        if (completion) completion();
      });
}

void MyAddressCell::swipeLeft() {
  // cellEditing_ keeps repeated swipes in one direction from animating or notifying the delegate
  // twice.
  if (!editable_ || cellEditing_) return;
  beginEditAnimation();
  cellEditing_ = true;
  if (auto d = delegate()) d->addressCellBeginEditing(*this);
}

void MyAddressCell::swipeRight() {
  if (!editable_ || !cellEditing_) return;
  endEditAnimation();
  cellEditing_ = false;
  if (auto d = delegate()) d->addressCellEndEditing(*this);
}

void MyAddressCell::setHighlighted(bool highlighted, bool animated) {
  kit::TableViewCell::setHighlighted(highlighted, animated);
  // The highlight colour goes on addressView_, which covers the whole content view. The check
  // covers calls made before addressView_ exists.
  if (addressView_) addressView_->setBackgroundColor(highlighted ? grey(227) : kit::Color::white());
}

void MyAddressCell::setSelected(bool selected, bool animated) {
  if (selected && cellEditing_) {
    // A tap on an open row closes it instead of selecting it.
    endEditAnimation();
    cellEditing_ = false;
    if (auto d = delegate()) d->addressCellEndEditing(*this);
    return;
  }
  kit::TableViewCell::setSelected(selected, animated);
}

// --- MyAddressOverlayView ------------------------------------------------------------------------

kit::View* MyAddressOverlayView::hitTest(kit::Point point) {
  // A hidden overlay, or a point outside it, passes the touch on. Otherwise the delegate picks the
  // view, and with no delegate the overlay takes it.
  if (isHidden() || !pointInside(point)) return nullptr;
  auto delegate = delegate_.lock();
  return delegate ? delegate->overlayViewDidHitTest(*this, point) : this;
}

}  // namespace kestrova
