#pragma once
// A push button: per-state titles, title colours, images and background images (stretched by
// their cap insets), laid out within the content insets.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "kit/graphics/Image.h"
#include "kit/ui/Control.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"

namespace kit {

enum class ButtonType { Custom, System };

class Button : public Control {
 public:
  explicit Button(const Rect& frame = Rect(), ButtonType type = ButtonType::Custom);
  explicit Button(ButtonType type) : Button(Rect(), type) {}

  ButtonType buttonType() const { return type_; }

  // Values per state (a controlstate bit set); an unset state shows the Normal value.
  void setTitle(std::optional<std::string> title, unsigned state = controlstate::Normal);
  std::optional<std::string> titleForState(unsigned state) const;
  std::string currentTitle() const;
  // The current title; the title label shows none of its own, so the text is found once.
  std::optional<std::string> shownText() const override;
  void setTitleColor(std::optional<Color> color, unsigned state = controlstate::Normal);
  std::optional<Color> titleColorForState(unsigned state) const;
  Color currentTitleColor() const;
  void setImage(ImagePtr image, unsigned state = controlstate::Normal);
  ImagePtr imageForState(unsigned state) const;
  ImagePtr currentImage() const;
  void setBackgroundImage(ImagePtr image, unsigned state = controlstate::Normal);
  ImagePtr backgroundImageForState(unsigned state) const;
  ImagePtr currentBackgroundImage() const;

  // The title label (its font and line settings are the button's); its text follows the state.
  const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ImageView>& imageView() const { return imageView_; }

  const EdgeInsets& contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(const EdgeInsets& insets);
  const EdgeInsets& titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(const EdgeInsets& insets);
  const EdgeInsets& imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(const EdgeInsets& insets);
  bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
  void setAdjustsImageWhenHighlighted(bool adjusts) { adjustsImageWhenHighlighted_ = adjusts; }

  void setEnabled(bool enabled) override;
  void setSelected(bool selected) override;
  void setHighlighted(bool highlighted) override;

  Size sizeThatFits(Size size) const override;
  void layoutSubviews() override;

 private:
  template <class T>
  static std::optional<T> lookup(const std::map<unsigned, T>& values, unsigned state);
  void updateContent();

  ButtonType type_;
  std::map<unsigned, std::string> titles_;
  std::map<unsigned, Color> titleColors_;
  std::map<unsigned, ImagePtr> images_;
  std::map<unsigned, ImagePtr> backgroundImages_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<ImageView> imageView_;
  EdgeInsets contentInsets_;
  EdgeInsets titleInsets_;
  EdgeInsets imageInsets_;
  bool adjustsImageWhenHighlighted_ = true;
};

}  // namespace kit
