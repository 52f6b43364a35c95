#pragma once
// The bottom sheet in which a sale picks the channel of a holding the money comes from: a dimmed
// backdrop, "取消" and "完成", and a wheel of the channels (bank icon, name, account tail). It reports
// the choice; the opener dismisses it and removes its view.

#include <memory>
#include <vector>

#include "api/TradingRecords.h"
#include "base/KTSlideUpPickerViewController.h"

namespace kestrova {

class KTSellAssetPickerDelegate {
 public:
  virtual ~KTSellAssetPickerDelegate() = default;
  // The chosen row, or -1 when the customer cancelled.
  virtual void selectIndex(int index) = 0;
};

class KTAssetPickerViewController : public KTSlideUpPickerViewController {
 public:
  static std::shared_ptr<KTAssetPickerViewController> create();
  std::string className() const override { return "KTAssetPickerViewController"; }

  static constexpr double kRowHeight = 50;

  std::weak_ptr<KTSellAssetPickerDelegate> delegate;
  std::vector<std::shared_ptr<ItemAssetDetail>> assetArray;
  // The row "完成" reports: set by the opener before each showing, then follows the wheel.
  int recordIndex = 0;

  void clickCancel() override;
  void clickDone() override;

  int numberOfComponents(kit::PickerView&) override { return 1; }
  int numberOfRows(kit::PickerView&, int) override { return static_cast<int>(assetArray.size()); }
  std::shared_ptr<kit::View> viewForRow(kit::PickerView& picker, int row, int component) override;
  std::optional<double> rowHeightForComponent(kit::PickerView&, int) override { return kRowHeight; }
  void didSelectRow(kit::PickerView&, int row, int) override { recordIndex = row; }

 protected:
  void willDisplayPicker() override;
  void didDisplayPicker() override;
};

}  // namespace kestrova
