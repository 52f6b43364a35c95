#pragma once
// A hint box under a form: an info or warning icon, or the word "提示：", followed by a wrapped hint
// text. The height operations put the hint in and return the height the box needs.
#include <memory>
#include <optional>
#include <string>

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "ui/StyledText.h"

namespace kestrova {

class KTTransationHintView : public kit::View {
 public:
  // Title types: none, the word title, the icon.
  enum TitleType : unsigned { kTitleNone = 0, kTitleWord = 1, kTitleIcon = 2 };

  explicit KTTransationHintView(const kit::Rect& frame);

  void setTitleType(unsigned type);
  void setHighlightTitle(bool highlight);
  // 0 for an empty or missing hint, else 8 + the wrapped text's height + 8.
  double heightWithHint(const std::optional<std::string>& hint);
  double heightWithAttributeHint(const std::optional<StyledText>& hint);
  void judgeTitleHide();

  unsigned titleType() const { return titleType_; }
  bool highlightTitle() const { return highlightTitle_; }
  const std::shared_ptr<kit::ImageView>& titleImage() const { return titleImage_; }
  const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<kit::Label>& valueLabel() const { return valueLabel_; }

 private:
  void hideTitles();
  void setValueHeight(double height);

  unsigned titleType_ = kTitleNone;
  bool highlightTitle_ = false;
  double screenWidth_ = 0;
  std::shared_ptr<kit::ImageView> titleImage_;
  std::shared_ptr<kit::Label> titleLabel_;
  std::shared_ptr<kit::Label> valueLabel_;
};

}  // namespace kestrova
