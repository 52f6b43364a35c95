#pragma once
// A row of page dots; a tap on either side of the current dot moves one page that way.

#include <optional>

#include "kit/ui/Control.h"

namespace kit {

class PageControl : public Control {
 public:
  explicit PageControl(const Rect& frame = Rect());

  int numberOfPages() const { return pages_; }
  void setNumberOfPages(int pages);
  int currentPage() const { return current_; }
  void setCurrentPage(int page);  // clamped; sends no action
  bool hidesForSinglePage() const { return hidesForSinglePage_; }
  void setHidesForSinglePage(bool hides) { hidesForSinglePage_ = hides; }
  // Whether any dot shows (none for one page when hidesForSinglePage).
  bool showsDots() const { return pages_ > 1 || (pages_ == 1 && !hidesForSinglePage_); }
  const std::optional<Color>& pageIndicatorTintColor() const { return dotColor_; }
  void setPageIndicatorTintColor(std::optional<Color> c) { dotColor_ = c; }
  const std::optional<Color>& currentPageIndicatorTintColor() const { return currentDotColor_; }
  void setCurrentPageIndicatorTintColor(std::optional<Color> c) { currentDotColor_ = c; }

  static constexpr double kDotSize = 7;
  static constexpr double kDotSpacing = 9;
  static Size sizeForNumberOfPages(int pages);
  // The centre of dot `page`, in own coordinates.
  Point dotCenter(int page) const;

 protected:
  void endTracking(const Touch& touch) override;

 private:
  int pages_ = 0;
  int current_ = 0;
  bool hidesForSinglePage_ = false;
  std::optional<Color> dotColor_, currentDotColor_;
};

}  // namespace kit
