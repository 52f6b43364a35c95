/*
 * Replaces the parent form row's one-line field and more image view with a multi-line text view in
 * a row 60 points tall, and keeps the typed text in multiLineText_ between edits. A private
 * forwarder owned by the cell is the text view's delegate and passes the begin and end editing
 * calls back to the cell, which reports each one to its own delegate. initContentView must run
 * first: updateView writes multiLineText_ into the text view it creates, and the input methods do
 * nothing until it exists.
 */
#include "ui/TransationInputMultiLineCell.h"

#include "ui/FormCellSupport.h"

namespace kestrova {

namespace {

// Passes the text view's editing questions to the cell through a plain reference, so the cell must
// still exist whenever the text view calls it.
class ViewForwarder : public kit::TextViewDelegate {
 public:
  explicit ViewForwarder(TransationInputMultiLineCell& cell) : cell_(cell) {}
  bool textViewShouldBeginEditing(kit::TextView& view) override {
    return cell_.textViewShouldBeginEditing(view);
  }
  bool textViewShouldEndEditing(kit::TextView& view) override { return cell_.textViewShouldEndEditing(view); }

 private:
  TransationInputMultiLineCell& cell_;
};

}  // namespace

TransationInputMultiLineCell::TransationInputMultiLineCell(kit::TableViewCellStyle style,
                                                           std::string reuseIdentifier)
    : TransationInputCell(style, std::move(reuseIdentifier)),
      viewDelegate_(std::make_shared<ViewForwarder>(*this)) {}

void TransationInputMultiLineCell::initContentView() {
  TransationInputCell::initContentView();
  // The parent's field and image are taken out of the content view only; the members still point
  // at them.
  valueTextField_->removeFromSuperview();
  moreImageView_->removeFromSuperview();
  kit::Rect content = cellContentView_->frame();
  content.size.height = 60;
  cellContentView_->setFrame(content);
  // The bottom line follows the taller row, so the separator bits still show it.
  kit::Rect bottom = bottomLineView_->frame();
  // The line starts at 59.5, which puts it at the bottom of the new 60-point row.
  bottom.origin.y = 59.5;
  bottomLineView_->setFrame(bottom);

  const double h = titleLabel_->frame().size.height;
  // The title is centred in 60 points and then raised by 7: for a height of 20, y = (60 - 20) / 2
  // - 7 = 13.
  titleLabel_->setFrame(kit::Rect(15, (60 - h) / 2 - 7, 106, h));
  // The text view starts 5 points inside the title's right edge (15 + 106 - 5 = 116). It has
  // 5-point margins above and below in the 60-point row.
  textView_ =
      std::make_shared<kit::TextView>(kit::Rect(titleLabel_->frame().maxX() - 5, 5, screenWidth_ - 140, 50));
  textView_->setFont(kit::Font::system(16));
  textView_->setTextColor(rgb255(49, 49, 49));
  textView_->setPlaceholder(kPlaceholder);
  textView_->setPlaceholderColor(rgb255(198, 198, 198));
  textView_->setDelegate(viewDelegate_);
  cellContentView_->addSubview(textView_);
}

void TransationInputMultiLineCell::updateView() {
  TransationInputCell::updateView();
  // The shown text comes from multiLineText_, so setMultiLineText followed by updateView fills the
  // view.
  textView_->setText(multiLineText_);
}

void TransationInputMultiLineCell::resignInput() {
  if (textView_) textView_->resignFirstResponder();
}

void TransationInputMultiLineCell::focusInput() {
  if (textView_) textView_->becomeFirstResponder();
}

// Before initContentView has run, the result is an empty string.
std::string TransationInputMultiLineCell::valueText() const { return textView_ ? textView_->text() : ""; }

bool TransationInputMultiLineCell::textViewShouldBeginEditing(kit::TextView&) {
  // While editing, multiLineText() stays empty until the edit ends and stores the text view's text
  // again.
  multiLineText_.clear();
  if (auto d = delegate()) d->beginInputByCell(*this);
  return true;
}

bool TransationInputMultiLineCell::textViewShouldEndEditing(kit::TextView&) {
  // The text is stored before the delegate is told, so endInputByCell already sees it through
  // multiLineText().
  multiLineText_ = valueText();
  if (auto d = delegate()) d->endInputByCell(*this);
  return true;
}

}  // namespace kestrova
