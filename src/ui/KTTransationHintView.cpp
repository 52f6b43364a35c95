/*
 * Lays out a hint box. The icon and the word title both sit at (15, 8), and the value label starts
 * after whichever one the title type shows. Each height operation sets the text, sizes the value
 * label to the wrapped text at its current width, applies the title visibility and returns the
 * label's bottom plus 8. With no hint, it hides both titles and returns 0 instead. setTitleType
 * changes the label's width, so it has to come before a height call for the wrapped height to
 * match.
 */
#include "ui/KTTransationHintView.h"

#include <cmath>
#include <sstream>

#include "ui/FormCellSupport.h"

namespace kestrova {

namespace {
const kit::Font kHintFont = kit::Font::system(12);

// Height of the text in the 12-point hint font, wrapped to the width rounded down, with no height
// limit.
double wrappedHeight(const std::string& text, double width) {
  return kit::textSize(text, kHintFont, kit::Size{std::floor(width), kit::kUnlimited}).height;
}
}  // namespace

KTTransationHintView::KTTransationHintView(const kit::Rect& frame) : kit::View(frame) {
  screenWidth_ = formScreenWidth();
  // The image view takes its size from the info icon. The warning icon is the highlighted image
  // that setHighlightTitle switches to.
  titleImage_ = std::make_shared<kit::ImageView>(kit::imageNamed("upload_card_icon_info"));
  titleImage_->setHighlightedImage(kit::imageNamed("upload_card_icon_warning"));
  const kit::Size icon = titleImage_->frame().size;
  titleImage_->setFrame(kit::Rect(15, 8, icon.width, icon.height));
  addSubview(titleImage_);

  titleLabel_ = std::make_shared<kit::Label>(kit::Rect(15, 8, 0, 0));
  titleLabel_->setFont(kHintFont);
  titleLabel_->setTextColor(rgb255(165, 165, 165));
  titleLabel_->setText("提示：");
  // sizeToFit gives the word its natural size, then the frame is reset so the origin stays at (15,
  // 8).
  titleLabel_->sizeToFit();
  titleLabel_->setFrame(kit::Rect(15, 8, titleLabel_->frame().width(), titleLabel_->frame().height()));
  addSubview(titleLabel_);

  const double iconRight = titleImage_->frame().maxX();
  valueLabel_ = std::make_shared<kit::Label>();
  valueLabel_->setFont(kHintFont);
  valueLabel_->setTextColor(rgb255(165, 165, 165));
  valueLabel_->setNumberOfLines(0);
  valueLabel_->setLineBreakMode(kit::LineBreakMode::CharWrap);
  // Starts one line tall and placed for the icon title: 5 points after the icon, ending 15 points
  // from the screen's right edge.
  valueLabel_->setFrame(
      kit::Rect(iconRight + 5, 8, screenWidth_ - 15 - iconRight - 5, oneLineLabelHeight(kHintFont)));
  addSubview(valueLabel_);
}

void KTTransationHintView::setTitleType(unsigned type) {
  titleType_ = type;
  kit::Rect frame = valueLabel_->frame();
  // An unknown type returns before changing the frame or visibility, but titleType_ already holds
  // it. A later judgeTitleHide then leaves both titles as they were.
  switch (type) {
    case kTitleNone:
      frame.origin.x = 15;
      frame.size.width = screenWidth_ - 30;
      break;
    case kTitleWord:
      frame.origin.x = titleLabel_->frame().maxX();
      // Runs from the word's right edge to 10 points from the screen's right edge. With a 320
      // screen and the word ending at 51, x is 51 and the width is 259.
      frame.size.width = screenWidth_ - 15 - titleLabel_->frame().maxX() + 5;
      break;
    case kTitleIcon:
      frame.origin.x = titleImage_->frame().maxX() + 5;
      frame.size.width = screenWidth_ - 15 - titleImage_->frame().maxX() - 5;
      break;
    default:
      return;
  }
  valueLabel_->setFrame(frame);
  judgeTitleHide();
}

void KTTransationHintView::setHighlightTitle(bool highlight) {
  highlightTitle_ = highlight;
  titleImage_->setHighlighted(highlight);
}

void KTTransationHintView::judgeTitleHide() {
  switch (titleType_) {
    case kTitleNone:
      hideTitles();
      break;
    case kTitleWord:
      titleImage_->setHidden(true);
      titleLabel_->setHidden(false);
      break;
    case kTitleIcon:
      titleImage_->setHidden(false);
      titleLabel_->setHidden(true);
      break;
    default:
      break;
  }
}

void KTTransationHintView::hideTitles() {
  titleImage_->setHidden(true);
  titleLabel_->setHidden(true);
}

void KTTransationHintView::setValueHeight(double height) {
  kit::Rect frame = valueLabel_->frame();
  frame.size.height = height;
  valueLabel_->setFrame(frame);
}

double KTTransationHintView::heightWithHint(const std::optional<std::string>& hint) {
  // A missing hint and an empty one are handled alike: the text is cleared, both titles are hidden
  // and 0 is returned, so the caller can collapse the box.
  if (!hint || hint->empty()) {
    valueLabel_->setText("");
    hideTitles();
    return 0;
  }
  valueLabel_->setText(*hint);
  setValueHeight(wrappedHeight(*hint, valueLabel_->frame().width()));
  judgeTitleHide();
  return valueLabel_->frame().maxY() + 8;
}

double KTTransationHintView::heightWithAttributeHint(const std::optional<StyledText>& hint) {
  if (!hint || hint->empty()) {
    valueLabel_->setStyledText("", {});
    hideTitles();
    return 0;
  }
  // The label gets the styled text's own attributes, but the height below is measured with the
  // plain 12-point hint font.
  hint->applyTo(*valueLabel_);
  double height = 0;
  // Each newline-separated line is measured on its own and the heights are added up, so explicit
  // breaks start separate wrapped blocks. A trailing newline adds nothing, since getline yields no
  // final empty piece.
  std::istringstream lines(hint->text);
  for (std::string line; std::getline(lines, line);)
    height += wrappedHeight(line, valueLabel_->frame().width());
  setValueHeight(height);
  judgeTitleHide();
  return valueLabel_->frame().maxY() + 8;
}

}  // namespace kestrova
