#pragma once
// The three-column province, city and district picker over the division tree, laid over its host's
// view as a bottom sheet. Done reports the names, rows and the six-digit division code; Cancel
// reports rows of -1. The host dismisses it and removes its view.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "addresses/regions/ProvinceCityCoreDataHelper.h"
#include "addresses/regions/RegionPickerSheet.h"
#include "kit/ui/PickerView.h"
#include "kit/ui/ViewController.h"

namespace kestrova {

class KTAddressPickerDelegate {
 public:
  virtual ~KTAddressPickerDelegate() = default;
  virtual void selectProvinces(const std::string& province, int32_t provinceIndex, const std::string& city,
                               int32_t cityIndex, const std::string& district, int32_t districtIndex,
                               const std::string& code) = 0;
};

class KTAddressPickerViewController : public kit::ViewController,
                                      public kit::PickerViewDataSource,
                                      public kit::PickerViewDelegate {
 public:
  // What a row named "def" shows.
  static constexpr const char* kUnnamedTitle = "市辖县";

  std::string className() const override { return "KTAddressPickerViewController"; }
  void viewDidLoad() override;

  void setDelegate(std::weak_ptr<KTAddressPickerDelegate> delegate) { delegate_ = std::move(delegate); }
  int32_t firstIndex() const { return firstIndex_; }
  int32_t secondIndex() const { return secondIndex_; }
  int32_t thirdIndex() const { return thirdIndex_; }
  void setFirstIndex(int32_t row) { firstIndex_ = row; }
  void setSecondIndex(int32_t row) { secondIndex_ = row; }
  void setThirdIndex(int32_t row) { thirdIndex_ = row; }

  void displayPicker();
  void dismissPicker(std::function<void()> completion);

  // Rebuilds the lists from column `component` down.
  void updateDataAtComponent(int component);
  // The addressId of the current row of a column, its index brought into the list first.
  int32_t getFirstAddressId();
  int32_t getSecondAddressId();
  int32_t getThirdAddressId();

  const std::vector<ProvinceCityItem>& firstArray() const { return firstArray_; }
  const std::vector<ProvinceCityItem>& secondArray() const { return secondArray_; }
  const std::vector<ProvinceCityItem>& thirdArray() const { return thirdArray_; }
  const std::shared_ptr<kit::PickerView>& pickerView() const { return sheet_.pickerView; }
  // Whether the store did not answer the last read of a column's list: that list and the ones
  // below it are empty, the indexes untouched; the sheet says so and reads again each second of
  // the app's clock while it is displayed.
  bool regionsUnreadable() const { return unreadFrom_ < kColumns; }

  void cancelAction();
  void doneAction();

  int numberOfComponents(kit::PickerView&) override { return 3; }
  int numberOfRows(kit::PickerView& picker, int component) override;
  std::optional<std::string> titleForRow(kit::PickerView& picker, int row, int component) override;
  void didSelectRow(kit::PickerView& picker, int row, int component) override;

 private:
  static constexpr int kColumns = 3;

  void applyPreselection();
  void selectInRange(int32_t row, int component);
  // Reads the three lists again after the store did not answer.
  void loadRegions();
  void showReadState();

  std::weak_ptr<KTAddressPickerDelegate> delegate_;
  int32_t firstIndex_ = 0;
  int32_t secondIndex_ = 0;
  int32_t thirdIndex_ = 0;
  regions::RegionPickerSheet sheet_;
  std::vector<ProvinceCityItem> firstArray_;
  std::vector<ProvinceCityItem> secondArray_;
  std::vector<ProvinceCityItem> thirdArray_;
  int unreadFrom_ = kColumns;  // the first column whose list the store did not give
};

}  // namespace kestrova
