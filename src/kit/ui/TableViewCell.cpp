/*
 * Builds a table cell as a view with a full-size content view inside it. The text labels and image
 * view are made on first access and placed in that content view, while the accessory and
 * background views sit beside it directly in the cell. layoutSubviews narrows the content view to
 * leave room for an accessory, then lays out the labels according to the cell style. Selection and
 * highlight both run through a single routine that shows the selected background and marks every
 * label and image under the content view, and touches are passed on to the owning table.
 */
#include "kit/ui/TableViewCell.h"

#include <algorithm>

#include "kit/ui/TableView.h"

namespace kit {

// New cells start at 320 by 44; the content view starts at the same bounds and stretches with the
// cell until layoutSubviews sets its frame.
TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect(0, 0, 320, 44)), reuseIdentifier_(std::move(reuseIdentifier)), style_(style) {
  setBackgroundColor(Color::white());
  contentView_ = std::make_shared<View>(bounds());
  contentView_->setAutoresizingMask(autoresizing::FlexibleSize);
  addSubview(contentView_);
}

TableViewCell::~TableViewCell() = default;

// Made on first call; Value2 uses a 12-point right-aligned label and the other styles use
// 17-point. setNeedsLayout is called because frames are set only in layoutSubviews.
const std::shared_ptr<Label>& TableViewCell::textLabel() {
  if (!textLabel_) {
    textLabel_ = std::make_shared<Label>();
    textLabel_->setFont(Font::system(style_ == TableViewCellStyle::Value2 ? 12 : 17));
    if (style_ == TableViewCellStyle::Value2) textLabel_->setTextAlignment(TextAlignment::Right);
    contentView_->addSubview(textLabel_);
    setNeedsLayout();
  }
  return textLabel_;
}

const std::shared_ptr<Label>& TableViewCell::detailTextLabel() {
  // The Default style never gets a detail label, so callers receive a reference to a null pointer.
  // Value1 gets a grey, right-aligned 17-point label, Subtitle gets 12-point, and any other style,
  // such as Value2, gets 15-point.
  if (!detailTextLabel_ && style_ != TableViewCellStyle::Default) {
    detailTextLabel_ = std::make_shared<Label>();
    switch (style_) {
      case TableViewCellStyle::Value1:
        detailTextLabel_->setFont(Font::system(17));
        detailTextLabel_->setTextColor(Color::hex(0x8E8E93));
        detailTextLabel_->setTextAlignment(TextAlignment::Right);
        break;
      case TableViewCellStyle::Subtitle:
        detailTextLabel_->setFont(Font::system(12));
        break;
      default:
        detailTextLabel_->setFont(Font::system(15));
        break;
    }
    contentView_->addSubview(detailTextLabel_);
    setNeedsLayout();
  }
  return detailTextLabel_;
}

const std::shared_ptr<ImageView>& TableViewCell::imageView() {
  if (!imageView_) {
    imageView_ = std::make_shared<ImageView>();
    contentView_->addSubview(imageView_);
    setNeedsLayout();
  }
  return imageView_;
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
  accessoryType_ = type;
  setNeedsLayout();
}

// The accessory is added to the cell and not to the content view, so it sits in the space that
// layoutSubviews clears on the right.
void TableViewCell::setAccessoryView(std::shared_ptr<View> view) {
  if (accessoryView_) accessoryView_->removeFromSuperview();
  accessoryView_ = std::move(view);
  if (accessoryView_) addSubview(accessoryView_);
  setNeedsLayout();
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  if (backgroundView_) {
    backgroundView_->setFrame(bounds());
    backgroundView_->setAutoresizingMask(autoresizing::FlexibleSize);
    // Index 0 places the background behind every other subview.
    insertSubview(backgroundView_, 0);
  }
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(view);
  if (selectedBackgroundView_) {
    selectedBackgroundView_->setFrame(bounds());
    selectedBackgroundView_->setAutoresizingMask(autoresizing::FlexibleSize);
    selectedBackgroundView_->setHidden(!(selected_ || highlighted_));
    // Goes just above the background view when one exists, and under the content view; it starts
    // hidden unless the cell is already selected or highlighted.
    insertSubview(selectedBackgroundView_, backgroundView_ ? 1 : 0);
  }
}

// Both setters feed applyHighlightToContent, so the cell looks highlighted while either state is
// on.
void TableViewCell::setSelected(bool selected, bool) {
  selected_ = selected;
  applyHighlightToContent();
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
  highlighted_ = highlighted;
  applyHighlightToContent();
}

void TableViewCell::applyHighlightToContent() {
  // A selection style of None suppresses the look even while the cell is selected.
  const bool on = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
  if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!on);
  // The lambda is a std::function so it can call itself. It walks the whole tree under the content
  // view, so nested labels and images change too, but the accessory view is never reached.
  std::function<void(View&)> walk = [&](View& v) {
    if (auto* label = dynamic_cast<Label*>(&v)) label->setHighlighted(on);
    if (auto* image = dynamic_cast<ImageView*>(&v)) image->setHighlighted(on);
    for (auto& sub : v.subviews()) walk(*sub);
  };
  walk(*contentView_);
  setNeedsDisplay();
}

void TableViewCell::layoutSubviews() {
  const Rect b = bounds();
  double accessoryWidth = 0;
  // An accessory view keeps its own size and is centred vertically at kMargin from the right edge;
  // without one, a set accessory type reserves a fixed kAccessoryWidth.
  if (accessoryView_) {
    const Rect a = accessoryView_->frame();
    accessoryView_->setFrame(
        Rect(b.maxX() - kMargin - a.width(), b.midY() - a.height() / 2, a.width(), a.height()));
    accessoryWidth = a.width() + kMargin;
  } else if (accessoryType_ != TableViewCellAccessoryType::None) {
    accessoryWidth = kAccessoryWidth;
  }
  contentView_->setFrame(Rect(b.x(), b.y(), std::max(0.0, b.width() - accessoryWidth), b.height()));

  const Rect c = contentView_->bounds();
  double x = kMargin;
  // The image shows at its natural size, centred vertically, and only when it has an image; text
  // then starts after the image plus another margin.
  if (imageView_ && imageView_->image()) {
    const Size s = imageView_->image()->size();
    imageView_->setFrame(Rect(kMargin, c.midY() - s.height / 2, s.width, s.height));
    x = kMargin + s.width + kMargin;
  }
  const double right = c.maxX() - kMargin;
  switch (style_) {
    case TableViewCellStyle::Default:
      if (textLabel_) textLabel_->setFrame(Rect(x, c.y(), std::max(0.0, right - x), c.height()));
      break;
    case TableViewCellStyle::Value1: {
      // Example: with 200 points between x and right and a detail that fits in 60, the detail
      // takes the last 60 points and the text gets 200 - 60 - 8 = 132.
      const double detailWidth =
          detailTextLabel_ ? std::min(detailTextLabel_->sizeThatFits({}).width, right - x) : 0;
      if (detailTextLabel_)
        detailTextLabel_->setFrame(Rect(right - detailWidth, c.y(), detailWidth, c.height()));
      if (textLabel_)
        textLabel_->setFrame(Rect(x, c.y(), std::max(0.0, right - detailWidth - x - 8), c.height()));
      break;
    }
    case TableViewCellStyle::Value2: {
      // Value2 uses a fixed 67-point text column, and the detail starts 6 points past it.
      const double split = x + 67;
      if (textLabel_) textLabel_->setFrame(Rect(x, c.y(), 67, c.height()));
      if (detailTextLabel_)
        detailTextLabel_->setFrame(Rect(split + 6, c.y(), std::max(0.0, right - split - 6), c.height()));
      break;
    }
    case TableViewCellStyle::Subtitle: {
      const double textH = textLabel_ ? textLabel_->font().lineHeight() : 0;
      const double detailH = detailTextLabel_ ? detailTextLabel_->font().lineHeight() : 0;
      // The two lines are centred as one block. Example: textH 20, detailH 15 and midY 22 give a
      // top of 4.5, and the detail starts at 24.5.
      const double top = c.midY() - (textH + detailH) / 2;
      if (textLabel_) textLabel_->setFrame(Rect(x, top, std::max(0.0, right - x), textH));
      if (detailTextLabel_)
        detailTextLabel_->setFrame(Rect(x, top + textH, std::max(0.0, right - x), detailH));
      break;
    }
  }
}

void TableViewCell::touchesBegan(const Touches&) {
  // Touches go to the table only while the cell belongs to one; otherwise they are dropped.
  if (table_) table_->cellTouchBegan(*this);
}

void TableViewCell::touchesEnded(const Touches&) {
  if (table_) table_->cellTouchEnded(*this);
}

void TableViewCell::touchesCancelled(const Touches&) {
  if (table_) table_->cellTouchCancelled(*this);
}

}  // namespace kit
