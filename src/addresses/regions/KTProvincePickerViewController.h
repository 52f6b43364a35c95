#pragma once
// The two-column province and city picker over the flat province list, laid over its host's view
// as a bottom sheet. It reports row positions (not identifiers) and never closes itself: the host
// dismisses it and removes its view.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "addresses/regions/ProvincesCoreDataHelper.h"
#include "addresses/regions/RegionPickerSheet.h"
#include "kit/ui/PickerView.h"
#include "kit/ui/ViewController.h"

namespace kestrova {

class KTProvincePickerViewController;

class KTProvincePickerDelegate {
 public:
  virtual ~KTProvincePickerDelegate() = default;
  // Done: the names and rows of the two columns; Cancel: "", -1, "", -1.
  virtual void selectPicker(KTProvincePickerViewController& picker, const std::string& province,
                            int32_t provinceRow, const std::string& city, int32_t cityRow) = 0;
};

class KTProvincePickerViewController : public kit::ViewController,
                                       public kit::PickerViewDataSource,
                                       public kit::PickerViewDelegate {
 public:
  std::string className() const override { return "KTProvincePickerViewController"; }
  void viewDidLoad() override;

  void setDelegate(std::weak_ptr<KTProvincePickerDelegate> delegate) { delegate_ = std::move(delegate); }
  int32_t recordProvinceIndex() const { return recordProvinceIndex_; }
  void setRecordProvinceIndex(int32_t row) { recordProvinceIndex_ = row; }
  int32_t recordCityIndex() const { return recordCityIndex_; }
  void setRecordCityIndex(int32_t row) { recordCityIndex_ = row; }

  void displayPicker();
  void dismissPicker(std::function<void()> completion);

  // A picker laid over `host`'s view, opened on the named province and city (at the top when the
  // tables lack them); `reply` gets the chosen names, or empty ones on cancel, and the picker goes.
  // Forms of other features choose their regions through it.
  static void chooseOver(kit::ViewController& host, const std::string& province, const std::string& city,
                         std::function<void(std::string province, std::string city)> reply);

  const std::vector<AttributionItem>& pickerDataProvinces() const { return pickerDataProvinces_; }
  const std::vector<AttributionItem>& pickerDataCity() const { return pickerDataCity_; }
  const std::shared_ptr<kit::PickerView>& pickerView() const { return sheet_.pickerView; }
  // Whether the store did not answer the last read of the provinces or of the shown cities: the
  // sheet says so and reads again each second of the app's clock while it is displayed.
  bool regionsUnreadable() const { return !provincesRead_ || citiesUnread_; }

  // The toolbar's buttons.
  void cancelAction();
  void doneAction();

  int numberOfComponents(kit::PickerView&) override { return 2; }
  int numberOfRows(kit::PickerView& picker, int component) override;
  std::optional<std::string> titleForRow(kit::PickerView& picker, int row, int component) override;
  void didSelectRow(kit::PickerView& picker, int row, int component) override;

 private:
  void applyPreselection();
  // Selects the row when the column has it (a preselection from a lookup may name none).
  void selectClamped(int row, int component, bool animated);
  // Reads the provinces when they are not listed yet, and the cities of the shown province.
  void loadRegions();
  void showReadState();

  std::weak_ptr<KTProvincePickerDelegate> delegate_;
  int32_t recordProvinceIndex_ = 0;
  int32_t recordCityIndex_ = 0;
  regions::RegionPickerSheet sheet_;
  std::vector<AttributionItem> pickerDataProvinces_;
  std::vector<AttributionItem> pickerDataCity_;
  bool provincesRead_ = false;
  bool citiesUnread_ = false;
};

}  // namespace kestrova
