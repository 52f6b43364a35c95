#pragma once
// A drawn block of title/value rows with an optional heading and a closing line; it sizes itself to
// its values.
#include <string>
#include <vector>

#include "kit/foundation/Color.h"
#include "kit/ui/View.h"
#include "ui/DrawCommands.h"

namespace kestrova {

class InfoTableView : public kit::View {
 public:
  explicit InfoTableView(const kit::Rect& frame = kit::Rect()) : kit::View(frame) {}

  // The heading counts in the height only when set before the values.
  void setTitle(std::string title) { title_ = std::move(title); }
  void setTitleArray(std::vector<std::string> titles) { titleArray_ = std::move(titles); }
  void setColorArray(std::vector<kit::Color> colors) { colorArray_ = std::move(colors); }
  // Keeps the values and takes the height they need (origin and width stay).
  void setValueArray(std::vector<std::string> values);

  // The heading, rows and closing line as drawn at the view's current width.
  DrawCommands drawCommands() const;
  void draw(kit::GraphicsContext& context) override;

  const std::string& title() const { return title_; }
  const std::vector<std::string>& titleArray() const { return titleArray_; }
  const std::vector<std::string>& valueArray() const { return valueArray_; }
  const std::vector<kit::Color>& colorArray() const { return colorArray_; }

 private:
  std::string title_;
  std::vector<std::string> titleArray_;
  std::vector<std::string> valueArray_;
  std::vector<kit::Color> colorArray_;
};

}  // namespace kestrova
