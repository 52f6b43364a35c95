#pragma once
// A two-tab switch: two titles side by side with a red line under the chosen one. It tells its
// delegate of every choice, also of the tab already chosen, and leaves the rest to it.
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/Button.h"
#include "kit/ui/ViewController.h"

namespace kestrova {

class HomeTableHeaderDelegate {
 public:
  virtual ~HomeTableHeaderDelegate() = default;
  virtual void selectedIndex(int index) = 0;
};

class XHTableHeaderViewController : public kit::ViewController {
 public:
  // Serves no account: it stays when a session ends.
  bool servesAccount() const override { return false; }
  static constexpr double kLineAnimation = 0.3;

  // `titles` holds the two tab titles.
  static std::shared_ptr<XHTableHeaderViewController> create(const kit::Rect& frame,
                                                             const std::vector<std::string>& titles);
  std::string className() const override { return "XHTableHeaderViewController"; }

  void clickLeftButton();
  void clickRightButton();
  // 0 the left tab, anything else the right one; the delegate hears it as from a tap.
  void setCurrentIndex(int index);

  void setDelegate(std::weak_ptr<HomeTableHeaderDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::shared_ptr<kit::Button>& leftButton() const { return leftButton_; }
  const std::shared_ptr<kit::Button>& rightButton() const { return rightButton_; }
  const std::shared_ptr<kit::View>& selectView() const { return selectView_; }
  // The x of the selection line under a tab.
  double lineX(int index) const;

 private:
  void build(const kit::Rect& frame, const std::vector<std::string>& titles);
  void choose(int index);

  std::weak_ptr<HomeTableHeaderDelegate> delegate_;
  std::shared_ptr<kit::Button> leftButton_;
  std::shared_ptr<kit::Button> rightButton_;
  std::shared_ptr<kit::View> selectView_;
  double width_ = 0;
};

}  // namespace kestrova
