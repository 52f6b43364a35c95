#pragma once
// The card at the top of "我的项目": the number of rights the user holds ("--" until the first
// holdings are in), five pictures of what rights can be, and a note. A tap anywhere on the card
// opens the list of all rights.
#include <memory>

#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

namespace kestrova {

class MyCrowdFundHeaderDelegate {
 public:
  virtual ~MyCrowdFundHeaderDelegate() = default;
  virtual void clickMyElement() = 0;
};

class MyCrowdFundHeaderView : public kit::View {
 public:
  // Sizes itself: only the frame's origin and width are used.
  explicit MyCrowdFundHeaderView(const kit::Rect& frame);
  ~MyCrowdFundHeaderView() override;
  std::string className() const override { return "MyCrowdFundHeaderView"; }

  // Shows countElement.
  void updateView();
  // No count known (nobody logged in): "--", as before the first load.
  void clearCount();
  void clickIncome();

  int64_t countElement() const { return countElement_; }
  void setCountElement(int64_t count) { countElement_ = count; }
  std::weak_ptr<MyCrowdFundHeaderDelegate> delegate;

  const std::shared_ptr<kit::Label>& valueLabel() const { return valueLabel_; }
  const std::shared_ptr<kit::Button>& cardButton() const { return cardButton_; }

 private:
  int64_t countElement_ = 0;
  std::shared_ptr<kit::Label> valueLabel_;
  std::shared_ptr<kit::Button> cardButton_;
  kit::Control::ActionId cardAction_ = 0;
};

}  // namespace kestrova
