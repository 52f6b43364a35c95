#pragma once
// What the containers of two detail lists share (a holding's or every holding's transactions and
// income, and the same for crowdfunding): both lists under the bar, a two-segment switch in the bar
// that brings one of them forward, the way back, and opening the screen of a chosen row.
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "base/BaseViewController.h"
#include "kit/ui/SegmentedControl.h"

namespace kestrova {

class MyBuyAndIncomeDetailDelegate {
 public:
  virtual ~MyBuyAndIncomeDetailDelegate() = default;
  // Answering it replaces the way back.
  virtual bool backAfterTransation() { return false; }
};

class DetailListsViewController : public BaseViewController {
 public:
  // 1 shows the transactions, anything else the income (or rights).
  virtual void clickSegmentedButton(int segment) { showSegment(segment); }

  const std::shared_ptr<kit::SegmentedControl>& segmentedControl() const { return segment_; }

 protected:
  // Both lists fill the view below the bar.
  void installLists(const std::shared_ptr<kit::ViewController>& income,
                    const std::shared_ptr<kit::ViewController>& transactions);
  // Shows `selected`, then puts the switch with `titles` in the bar.
  void installSegment(const std::vector<std::string>& titles, int selected);
  // Whether both lists are there (and so one was brought forward).
  bool showSegment(int segment);
  // The way back, unless `delegate` takes it over.
  void backThrough(const std::weak_ptr<MyBuyAndIncomeDetailDelegate>& delegate);
  // Pushes the screen of a chosen row (none: nothing happens).
  void openScreen(const std::shared_ptr<kit::ViewController>& screen);

 private:
  std::shared_ptr<kit::ViewController> income_;
  std::shared_ptr<kit::ViewController> transactions_;
  std::shared_ptr<kit::SegmentedControl> segment_;
};

// The parts of the switch, and the screen a chosen fund transaction opens.
namespace detaillists {
std::shared_ptr<kit::SegmentedControl> makeSegment(const std::vector<std::string>& titles, int selected);
// Colours the chosen segment's title (the control colours the others).
void markSelected(kit::SegmentedControl& control);
void showList(kit::View& shown, kit::View& hidden);
// The detail screen of a chosen transaction: the insurance order for a bank or insurance product,
// else the fund transaction detail.
std::shared_ptr<kit::ViewController> transactionScreen(const std::any& record, const std::string& itemName);
}  // namespace detaillists

}  // namespace kestrova
