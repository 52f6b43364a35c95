/*
 * Builds the rows of the address choice: a table cell sized to the main screen's width and 68
 * points high, holding one SelectAddressView that fills its content view. The cell forwards each
 * address to the view, and turns its status into the view's selected state: 0 shows the red check
 * and clears the disclosure image, while any other value hides the check and shows the arrow.
 * Highlighting swaps the view's background between light gray and white.
 */
#include "addresses/SelectAddressCell.h"

#include "addresses/AddressScreenSupport.h"
#include "kit/ui/Window.h"

namespace kestrova {

SelectAddressView::SelectAddressView(const kit::Rect& frame) : kit::View(frame) {
  setBackgroundColor(kit::Color::white());
  const double width = frame.width();
  nameLabel_ = std::make_shared<kit::Label>(kit::Rect(15, 12, 100, 15));
  phoneLabel_ = std::make_shared<kit::Label>(kit::Rect(122, 12, 120, 15));
  addressLabel_ = std::make_shared<kit::Label>(kit::Rect(15, 40, width - 40, 12));
  for (const auto& label : {nameLabel_, phoneLabel_, addressLabel_}) {
    // Compares shared_ptr identity, so only the address label gets the 12-point font and the name
    // and phone get 15.
    label->setFont(kit::Font::system(label == addressLabel_ ? 12 : 15));
    label->setTextColor(addressui::kTextColor);
    label->setLineBreakMode(kit::LineBreakMode::TruncateTail);
    label->setNumberOfLines(1);
    addSubview(label);
  }
  indicatorView_ =
      std::make_shared<kit::ImageView>(kit::Rect(width - 12 - 16, (frame.height() - 16) / 2, 16, 16));
  indicatorView_->setContentMode(kit::ContentMode::Right);
  addSubview(indicatorView_);
  // The check of the chosen row, drawn as a glyph in the indicator's place.
  checkMark_ = std::make_shared<kit::Label>(indicatorView_->frame());
  checkMark_->setFont(kit::Font::boldSystem(16));
  checkMark_->setTextColor(addressui::kRed);
  checkMark_->setTextAlignment(kit::TextAlignment::Right);
  checkMark_->setText("✓");
  addSubview(checkMark_);
  addSubview(addressui::hairline(0, frame.height() - 0.5, width));
  // Must come after the check mark and indicator are created, since it touches both; a new view
  // starts with the arrow shown.
  setSelected(false);
}

void SelectAddressView::setAddress(std::shared_ptr<AddressModel> address) {
  address_ = std::move(address);
  // A null address or contact clears the labels, so a reused row never keeps the text of its
  // previous address.
  const auto* contact = address_ ? address_->contact.get() : nullptr;
  nameLabel_->setText(contact ? contact->name : std::string());
  phoneLabel_->setText(contact ? contact->phone : std::string());
  addressLabel_->setText(address_ ? address_->address : std::string());
}

void SelectAddressView::setSelected(bool selected) {
  selected_ = selected;
  checkMark_->setHidden(!selected);
  if (selected) {
    indicatorView_->setImage(nullptr);
  } else {
    indicatorView_->setImage(
        std::make_shared<const kit::Image>(kit::Image::named(addressui::kDisclosureImage)));
  }
}

SelectAddressCell::SelectAddressCell(const std::string& reuseIdentifier)
    : kit::TableViewCell(kit::TableViewCellStyle::Default, reuseIdentifier) {
  const double width = kit::mainScreenSize().width;
  setFrame(kit::Rect(0, 0, width, cellHeight()));
  contentView()->setFrame(kit::Rect(0, 0, width, cellHeight()));
  addressView_ = std::make_shared<SelectAddressView>(kit::Rect(0, 0, width, cellHeight()));
  contentView()->addSubview(addressView_);
}

void SelectAddressCell::updateWithAddress(std::shared_ptr<AddressModel> address) {
  addressView_->setAddress(std::move(address));
}

void SelectAddressCell::setStatus(unsigned status) {
  status_ = status;
  // Only 0 means chosen; the controller passes 1 for all other rows.
  addressView_->setSelected(status == 0);
}

void SelectAddressCell::setHighlighted(bool highlighted, bool animated) {
  // The base highlighting runs first, then the view's own background follows the highlight.
  kit::TableViewCell::setHighlighted(highlighted, animated);
  if (highlighted) {
    addressView_->hilight();
  } else {
    addressView_->normal();
  }
}

}  // namespace kestrova
