/*
 * Implements the push button. Per-state maps of titles, colours, images and background images
 * resolve through lookup, falling back to Normal. Every content setter and state change calls
 * updateContent, which pushes the current values into the title label and image view and lays them
 * out at once. layoutSubviews places the image, then the title, side by side inside the content
 * insets, clamping both to the room available.
 */
#include "kit/ui/Button.h"

#include <algorithm>

namespace kit {

namespace {
constexpr Color kSystemTint = Color::hex(0x007AFF);

// The title belongs to the button: finders see it on the button, not twice.
class TitleLabel final : public Label {
 public:
  std::string className() const override { return "Label"; }
  std::optional<std::string> shownText() const override { return std::nullopt; }
};
}  // namespace

Button::Button(const Rect& frame, ButtonType type)
    : Control(frame),
      type_(type),
      titleLabel_(std::make_shared<TitleLabel>()),
      imageView_(std::make_shared<ImageView>()) {
  titleLabel_->setFont(Font::system(15));
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setLineBreakMode(LineBreakMode::TruncateMiddle);
  // Both subviews start hidden; updateContent shows each once there is a title or image.
  titleLabel_->setHidden(true);
  imageView_->setHidden(true);
  imageView_->setContentMode(ContentMode::Center);
  if (type == ButtonType::System) {
    titleColors_[controlstate::Normal] = kSystemTint;
    titleColors_[controlstate::Highlighted] = kSystemTint.withAlpha(0.2);
    titleColors_[controlstate::Disabled] = Color::white(0.5, 0.6);
  } else {
    titleColors_[controlstate::Normal] = Color::white();
  }
  addSubview(imageView_);
  addSubview(titleLabel_);
}

// Keys are matched whole, not by bit: for Highlighted|Selected with only Normal and Highlighted
// set, the result is the Normal value.
template <class T>
std::optional<T> Button::lookup(const std::map<unsigned, T>& values, unsigned state) {
  if (auto it = values.find(state); it != values.end()) return it->second;
  if (auto it = values.find(controlstate::Normal); it != values.end()) return it->second;
  return std::nullopt;
}

void Button::setTitle(std::optional<std::string> title, unsigned state) {
  if (title) {
    titles_[state] = *title;
  } else {
    // Erasing a state's value makes that state fall back to Normal again.
    titles_.erase(state);
  }
  updateContent();
}

std::optional<std::string> Button::titleForState(unsigned state) const { return lookup(titles_, state); }

std::string Button::currentTitle() const { return lookup(titles_, this->state()).value_or(""); }

// The title as its label draws it: shortened ("…") where the button is too narrow for it.
std::optional<std::string> Button::shownText() const {
  std::string title = currentTitle();
  if (title.empty()) return std::nullopt;
  // The drawn, possibly shortened, text is used only once the label holds this title and has
  // width; before the first layout the full title is returned.
  if (titleLabel_->text() == title && titleLabel_->bounds().width() > 0) title = titleLabel_->drawnText();
  return title.empty() ? std::nullopt : std::optional<std::string>(std::move(title));
}

void Button::setTitleColor(std::optional<Color> color, unsigned state) {
  if (color) {
    titleColors_[state] = *color;
  } else {
    titleColors_.erase(state);
  }
  updateContent();
}

std::optional<Color> Button::titleColorForState(unsigned state) const { return lookup(titleColors_, state); }

Color Button::currentTitleColor() const { return lookup(titleColors_, state()).value_or(Color::white()); }

void Button::setImage(ImagePtr image, unsigned state) {
  if (image) {
    images_[state] = std::move(image);
  } else {
    images_.erase(state);
  }
  updateContent();
}

ImagePtr Button::imageForState(unsigned state) const { return lookup(images_, state).value_or(nullptr); }

ImagePtr Button::currentImage() const { return imageForState(state()); }

void Button::setBackgroundImage(ImagePtr image, unsigned state) {
  if (image) {
    backgroundImages_[state] = std::move(image);
  } else {
    backgroundImages_.erase(state);
  }
  // Background images do not affect the subviews, so only a redraw is requested.
  setNeedsDisplay();
}

ImagePtr Button::backgroundImageForState(unsigned state) const {
  return lookup(backgroundImages_, state).value_or(nullptr);
}

ImagePtr Button::currentBackgroundImage() const { return backgroundImageForState(state()); }

void Button::setContentEdgeInsets(const EdgeInsets& insets) {
  contentInsets_ = insets;
  setNeedsLayout();
}

void Button::setTitleEdgeInsets(const EdgeInsets& insets) {
  titleInsets_ = insets;
  setNeedsLayout();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets) {
  imageInsets_ = insets;
  setNeedsLayout();
}

void Button::setEnabled(bool enabled) {
  // The base setter runs first so updateContent reads the new state.
  Control::setEnabled(enabled);
  updateContent();
}

void Button::setSelected(bool selected) {
  Control::setSelected(selected);
  updateContent();
}

void Button::setHighlighted(bool highlighted) {
  Control::setHighlighted(highlighted);
  updateContent();
}

void Button::updateContent() {
  const std::string title = currentTitle();
  titleLabel_->setText(title);
  titleLabel_->setTextColor(currentTitleColor());
  titleLabel_->setHidden(title.empty());
  imageView_->setImage(currentImage());
  imageView_->setHidden(!imageView_->image());
  setNeedsDisplay();
  // Titles and images change sizes: place them again now, so what is read is what shows.
  layoutSubviews();
}

Size Button::sizeThatFits(Size) const {
  const std::string title = currentTitle();
  // The offered size is ignored. With insets of 5 all round, a 40x18 title and a 20x20 image, the
  // result is 70x30.
  const Size t = title.empty() ? Size{} : textSize(title, titleLabel_->font());
  const auto image = currentImage();
  const Size i = image ? image->size() : Size{};
  return Size{contentInsets_.left + contentInsets_.right + t.width + i.width,
              contentInsets_.top + contentInsets_.bottom + std::max(t.height, i.height)};
}

void Button::layoutSubviews() {
  const Rect content = bounds().inset(contentInsets_);
  const std::string title = currentTitle();
  const auto image = currentImage();
  Size imageSize = image ? image->size() : Size{};
  // The image is clamped first; the title gets only the width left, so an image as wide as the
  // content squeezes the title to zero.
  imageSize.width = std::min(imageSize.width, std::max(0.0, content.width()));
  imageSize.height = std::min(imageSize.height, std::max(0.0, content.height()));
  Size titleSize = title.empty() ? Size{} : textSize(title, titleLabel_->font());
  titleSize.width = std::min(titleSize.width, std::max(0.0, content.width() - imageSize.width));
  titleSize.height = std::min(titleSize.height, std::max(0.0, content.height()));

  const double total = imageSize.width + titleSize.width;
  double x = content.x();
  switch (contentHorizontalAlignment()) {
    case HorizontalAlignment::Center:
      // For content at x 10, width 100, and a total of 60, x becomes 30.
      x += (content.width() - total) / 2;
      break;
    case HorizontalAlignment::Right:
      x += content.width() - total;
      break;
    case HorizontalAlignment::Left:
      break;
    case HorizontalAlignment::Fill:
      // Fill keeps x at the left edge and stretches the title over the width the image leaves.
      titleSize.width = std::max(0.0, content.width() - imageSize.width);
      break;
  }
  auto verticalOrigin = [&](double h) {
    switch (contentVerticalAlignment()) {
      case VerticalAlignment::Top:
        return content.y();
      case VerticalAlignment::Bottom:
        return content.maxY() - h;
      // Center and Fill land here; under Fill the heights equal the content height, so the origin
      // is content.y().
      default:
        return content.y() + (content.height() - h) / 2;
    }
  };
  if (contentVerticalAlignment() == VerticalAlignment::Fill) {
    // Under Fill the image takes the full height only when there is one.
    imageSize.height = image ? content.height() : 0;
    titleSize.height = content.height();
  }
  // Edge insets shift the frames, left minus right and top minus bottom, without shrinking them;
  // the title starts right after the image's width.
  imageView_->setFrame(Rect(x + imageInsets_.left - imageInsets_.right,
                            verticalOrigin(imageSize.height) + imageInsets_.top - imageInsets_.bottom,
                            imageSize.width, imageSize.height));
  titleLabel_->setFrame(Rect(x + imageSize.width + titleInsets_.left - titleInsets_.right,
                             verticalOrigin(titleSize.height) + titleInsets_.top - titleInsets_.bottom,
                             titleSize.width, titleSize.height));
}

}  // namespace kit
