/*
 * Builds the order contact form in code. ContactsBackgroundView draws one title and one line per
 * row, and MyContactsView stacks a caption, that background with three 44-high rows, a read-only
 * name label and two text fields placed over the rows. The view is the delegate of its own fields:
 * each proposed edit is checked, and the resulting text goes to its delegate. It must be built
 * through create, because initSubviews needs shared ownership.
 */
#include "addresses/MyContactsView.h"

#include "addresses/AddressScreenSupport.h"
#include "kit/ui/Text.h"

namespace kestrova {

using addressui::grey;

ContactsBackgroundView::ContactsBackgroundView(const kit::Rect& frame, std::vector<std::string> titleArray,
                                               double rowHeight)
    : kit::View(frame), titleArray_(std::move(titleArray)), rowHeight_(rowHeight) {
  const double width = frame.width();
  for (size_t row = 0; row < titleArray_.size(); ++row) {
    // Row i starts at i times rowHeight; with 44, row 2 starts at 88, its title at 100 and its
    // line at 131.5.
    const double top = static_cast<double>(row) * rowHeight_;
    auto title = std::make_shared<kit::Label>(kit::Rect(15, top + 12, 90, 16));
    title->setFont(kit::Font::boldSystem(15));
    title->setTextColor(grey(102));
    title->setText(titleArray_[row]);
    addSubview(title);
    const bool last = row + 1 == titleArray_.size();
    // The last row's line spans the full width, while the others are indented 15; an empty title
    // list draws nothing.
    const double x = last ? 0 : 15;
    addSubview(addressui::hairline(x, top + rowHeight_ - 0.5, width - x));
  }
}

std::shared_ptr<MyContactsView> MyContactsView::create(const kit::Rect& frame) {
  auto view = std::make_shared<MyContactsView>(frame);
  // The subviews are built after construction because initSubviews calls shared_from_this.
  view->initSubviews();
  return view;
}

MyContactsView::MyContactsView(const kit::Rect& frame) : kit::View(frame) {}

void MyContactsView::initSubviews() {
  const double width = bounds().width();
  auto caption = std::make_shared<kit::Label>(kit::Rect(15, 15, 100, 14));
  caption->setFont(kit::Font::system(14));
  caption->setTextColor(grey(102));
  caption->setText("个人信息");
  addSubview(caption);
  addSubview(addressui::hairline(0, 38.5, width));
  backgroundView_ = std::make_shared<ContactsBackgroundView>(
      kit::Rect(0, 39, width, 132), std::vector<std::string>{"姓名", "手机号", "电子邮箱"}, 44);
  backgroundView_->setBackgroundColor(kit::Color::white());
  addSubview(backgroundView_);

  // The name label and the two fields sit 13.5 to 14.5 below each row top at 39, 83 and 127.
  nameLabel_ = std::make_shared<kit::Label>(kit::Rect(122, 53.5, width - 132, 15));
  nameLabel_->setTextColor(grey(165));
  nameLabel_->setFont(kit::Font::system(15));
  addSubview(nameLabel_);
  auto self = std::static_pointer_cast<MyContactsView>(shared_from_this());
  auto makeField = [&](double y, const std::string& placeholder, kit::KeyboardType keyboard) {
    auto field = std::make_shared<kit::TextField>(kit::Rect(122, y, width - 132, 17));
    field->setPlaceholder(placeholder);
    field->setPlaceholderColor(addressui::kPlaceholderColor);
    field->setTextColor(addressui::kTextColor);
    field->setFont(kit::Font::system(15));
    field->setKeyboardType(keyboard);
    field->setDelegate(std::weak_ptr<kit::TextFieldDelegate>(self));
    addSubview(field);
    return field;
  };
  phoneTextField_ = makeField(96.5, "请输入手机号", kit::KeyboardType::NumberPad);
  emailTextField_ = makeField(140.5, "请输入邮箱", kit::KeyboardType::Default);
}

bool MyContactsView::textFieldShouldChangeCharacters(kit::TextField& field, kit::TextRange range,
                                                     const std::string& replacement) {
  // The text the field would hold after the edit, with the range counted in UTF-16 units.
  const std::string candidate = kit::replaceUtf16Range(field.text(), range, replacement);
  auto delegate = delegate_.lock();
  if (&field == phoneTextField_.get()) {
    // An edit that would pass 11 UTF-16 units is refused, and the delegate is not told; a deletion
    // is always allowed, even on text that is already too long.
    if (addressui::utf16Length(candidate) > kPhoneLimit && !replacement.empty()) return false;
    if (delegate) delegate->phoneDidChange(candidate);
    return true;
  }
  // Any field other than the phone field is treated as the e-mail field, with no length limit.
  if (delegate) delegate->emailDidChange(candidate);
  return true;
}

bool MyContactsView::textFieldShouldReturn(kit::TextField& field) {
  // Return only closes the keyboard, and this returns false in every case.
  field.resignFirstResponder();
  return false;
}

}  // namespace kestrova
