#pragma once
// The bottom sheet in which a sale picks the channel of a holding the money comes from: a dimmed
// backdrop, "取消" and "完成", and a wheel of the channels (bank icon, name, account tail). It reports
// the choice; the opener dismisses it and removes its view.

#include <functional>
#include <memory>
#include <vector>

#include "api/TradingRecords.h"
#include "kit/ui/PickerView.h"
#include "kit/ui/Toolbar.h"
#include "kit/ui/ViewController.h"

namespace kestrova {

class KTSellAssetPickerDelegate {
 public:
  virtual ~KTSellAssetPickerDelegate() = default;
  // The chosen row, or -1 when the customer cancelled.
  virtual void selectIndex(int index) = 0;
};

class KTAssetPickerViewController : public kit::ViewController,
                                    public kit::PickerViewDataSource,
                                    public kit::PickerViewDelegate {
 public:
  static std::shared_ptr<KTAssetPickerViewController> create();
  std::string className() const override { return "KTAssetPickerViewController"; }

  static constexpr double kRowHeight = 50;
  static constexpr double kAnimationDuration = 0.3;
  static constexpr double kDimmedAlpha = 0.2;

  std::weak_ptr<KTSellAssetPickerDelegate> delegate;
  std::vector<std::shared_ptr<ItemAssetDetail>> assetArray;
  // The row "完成" reports: set by the opener before each showing, then follows the wheel.
  int recordIndex = 0;

  void loadView() override;
  void viewDidLoad() override;

  void displayPicker();
  void dismissPicker(std::function<void()> completion);
  void clickCancel();
  void clickDone();

  int numberOfComponents(kit::PickerView&) override { return 1; }
  int numberOfRows(kit::PickerView&, int) override { return static_cast<int>(assetArray.size()); }
  std::shared_ptr<kit::View> viewForRow(kit::PickerView& picker, int row, int component) override;
  std::optional<double> rowHeightForComponent(kit::PickerView&, int) override { return kRowHeight; }
  void didSelectRow(kit::PickerView&, int row, int) override { recordIndex = row; }

  const std::shared_ptr<kit::View>& backView() const { return backView_; }
  const std::shared_ptr<kit::View>& alertView() const { return alertView_; }
  const std::shared_ptr<kit::PickerView>& pickerView() const { return pickerView_; }

 private:
  std::shared_ptr<KTAssetPickerViewController> self();

  std::shared_ptr<kit::View> backView_;
  std::shared_ptr<kit::View> alertView_;
  std::shared_ptr<kit::Toolbar> toolbar_;
  std::shared_ptr<kit::PickerView> pickerView_;
};

}  // namespace kestrova
