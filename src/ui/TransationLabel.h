#pragma once
// A drawn block of title/value lines for order summaries; chosen rows show their value highlighted.
#include <string>
#include <vector>

#include "kit/ui/View.h"
#include "ui/DrawCommands.h"

namespace kestrova {

class TransationLabel : public kit::View {
 public:
  TransationLabel(const kit::Rect& frame, std::vector<std::string> titles, std::vector<std::string> values,
                  int highlightIndex);
  TransationLabel(const kit::Rect& frame, std::vector<std::string> titles, std::vector<std::string> values,
                  std::vector<int> highlightIndexArray);

  // The height needed for these rows: 29 per title plus 15, or 0 for none.
  static double heightForTitles(const std::vector<std::string>& titles);
  // The height needed for these values at the screen's width, or 0 for none.
  static double heightForValues(const std::vector<std::string>& values);

  // The rows as drawn at the view's current width.
  DrawCommands drawCommands() const;
  void draw(kit::GraphicsContext& context) override;

  const std::vector<std::string>& titles() const { return titles_; }
  const std::vector<std::string>& values() const { return values_; }
  std::vector<int>& hilightIndexArray() { return hilightIndexArray_; }

 private:
  std::vector<std::string> titles_;
  std::vector<std::string> values_;
  std::vector<int> hilightIndexArray_;
};

}  // namespace kestrova
