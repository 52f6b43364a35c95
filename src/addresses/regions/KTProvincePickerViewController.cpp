#include "addresses/regions/KTProvincePickerViewController.h"

#include <algorithm>

#include "kit/dispatch/Queue.h"

namespace kestrova {

namespace {

// One choice on screen at a time: the picker and who waits for its answer.
class OverlayChoice : public KTProvincePickerDelegate {
 public:
  std::shared_ptr<KTProvincePickerViewController> picker;
  std::function<void(std::string, std::string)> reply;

  static std::shared_ptr<OverlayChoice>& current() {
    static std::shared_ptr<OverlayChoice> choice;
    return choice;
  }

  void selectPicker(KTProvincePickerViewController& shown, const std::string& province, int32_t provinceRow,
                    const std::string& city, int32_t cityRow) override {
    auto answer = std::move(reply);
    reply = nullptr;
    std::weak_ptr<kit::View> pickerView = shown.view();
    std::weak_ptr<OverlayChoice> weak = std::static_pointer_cast<OverlayChoice>(current());
    shown.dismissPicker([pickerView, weak] {
      if (auto view = pickerView.lock()) view->removeFromSuperview();
      // Let go of the picker once its own call has returned.
      kit::mainQueue().async([weak] {
        if (auto choice = weak.lock(); choice && choice == current()) current().reset();
      });
    });
    if (!answer) return;
    if (provinceRow >= 0 && cityRow >= 0) {
      answer(province, city);
    } else {
      answer("", "");
    }
  }
};

}  // namespace

void KTProvincePickerViewController::chooseOver(kit::ViewController& host, const std::string& province,
                                                const std::string& city,
                                                std::function<void(std::string, std::string)> reply) {
  auto choice = std::make_shared<OverlayChoice>();
  choice->picker = std::make_shared<KTProvincePickerViewController>();
  choice->reply = std::move(reply);
  choice->picker->setDelegate(std::weak_ptr<KTProvincePickerDelegate>(choice));
  // The rows of the names; a name the tables lack opens the column at its top.
  int32_t provinceRow = 0;
  int32_t cityRow = 0;
  const auto provinces = ProvincesCoreDataHelper::getProvincesFromCoreData();
  if (!province.empty() && !city.empty() && !provinces.empty()) {
    provinceRow = ProvincesCoreDataHelper::getProvinceIndexByProvince(province);
    if (provinceRow < 0 || provinceRow >= static_cast<int32_t>(provinces.size())) provinceRow = 0;
    const auto cities =
        ProvincesCoreDataHelper::getCityByProvince(provinces[static_cast<size_t>(provinceRow)].cityID);
    cityRow = ProvincesCoreDataHelper::getCityIndexByCity(city, province);
    if (cityRow < 0 || cityRow >= static_cast<int32_t>(cities.size())) cityRow = 0;
  }
  choice->picker->setRecordProvinceIndex(provinceRow);
  choice->picker->setRecordCityIndex(cityRow);
  // A choice still open elsewhere gives way.
  if (auto& open = OverlayChoice::current(); open && open->picker)
    open->picker->view()->removeFromSuperview();
  OverlayChoice::current() = choice;
  choice->picker->view()->setFrame(host.view()->bounds());
  host.view()->addSubview(choice->picker->view());
  choice->picker->displayPicker();
}

void KTProvincePickerViewController::viewDidLoad() {
  std::weak_ptr<KTProvincePickerViewController> weak =
      std::static_pointer_cast<KTProvincePickerViewController>(shared_from_this());
  sheet_.build(
      *view(), [weak] { if (auto self = weak.lock()) self->cancelAction(); },
      [weak] { if (auto self = weak.lock()) self->doneAction(); });
  sheet_.pickerView->setDataSource(weak);
  sheet_.pickerView->setDelegate(weak);
  loadRegions();
}

void KTProvincePickerViewController::loadRegions() {
  const bool wasListed = provincesRead_;
  if (!provincesRead_) {
    // Read once; a store that does not answer is no empty list, and is asked again.
    if (auto provinces = ProvincesCoreDataHelper::readProvincesFromCoreData()) {
      pickerDataProvinces_ = std::move(*provinces);
      provincesRead_ = true;
    }
  }
  sheet_.pickerView->reloadAllComponents();  // the counts read the cities
  showReadState();
  // Listed only now, with the sheet already up: the rows the host asked for, as at the opening.
  if (!wasListed && !regionsUnreadable() && sheet_.opened()) applyPreselection();
}

void KTProvincePickerViewController::showReadState() {
  std::weak_ptr<KTProvincePickerViewController> weak =
      std::static_pointer_cast<KTProvincePickerViewController>(shared_from_this());
  sheet_.showUnreadable(regionsUnreadable(), [weak] {
    // A view taken off its host without dismissal (a choice that gave way) reads no more.
    if (auto self = weak.lock(); self && self->view()->superview()) self->loadRegions();
  });
}

int KTProvincePickerViewController::numberOfRows(kit::PickerView& picker, int component) {
  // The city list follows the province wheel; it is read again at every count.
  const int province = picker.numberOfComponents() > 0 ? picker.selectedRow(0) : 0;
  if (province >= 0 && province < static_cast<int>(pickerDataProvinces_.size())) {
    auto cities =
        ProvincesCoreDataHelper::readCityByProvince(pickerDataProvinces_[static_cast<size_t>(province)].cityID);
    const bool wasUnread = citiesUnread_;
    citiesUnread_ = !cities;
    pickerDataCity_ = cities ? std::move(*cities) : std::vector<AttributionItem>();
    if (citiesUnread_ != wasUnread) showReadState();
  }
  return static_cast<int>(component == 0 ? pickerDataProvinces_.size() : pickerDataCity_.size());
}

std::optional<std::string> KTProvincePickerViewController::titleForRow(kit::PickerView&, int row, int component) {
  const auto& list = component == 0 ? pickerDataProvinces_ : pickerDataCity_;
  if (row < 0 || row >= static_cast<int>(list.size())) return std::string();
  return list[static_cast<size_t>(row)].cityName;
}

void KTProvincePickerViewController::didSelectRow(kit::PickerView& picker, int, int component) {
  if (component == 0) picker.reloadComponent(1);
}

void KTProvincePickerViewController::displayPicker() {
  std::weak_ptr<KTProvincePickerViewController> weak =
      std::static_pointer_cast<KTProvincePickerViewController>(shared_from_this());
  sheet_.display(*view(), [weak] {
    if (auto self = weak.lock(); self && !self->regionsUnreadable()) self->applyPreselection();
  });
  // A store that did not answer before is asked again at each opening.
  if (regionsUnreadable()) loadRegions();
}

void KTProvincePickerViewController::dismissPicker(std::function<void()> completion) {
  sheet_.dismiss(*view(), std::move(completion));
}

void KTProvincePickerViewController::selectClamped(int row, int component, bool animated) {
  const int rows = sheet_.pickerView->numberOfRows(component);
  if (rows <= 0) return;
  sheet_.pickerView->selectRow(std::clamp(row, 0, rows - 1), component, animated);
}

void KTProvincePickerViewController::applyPreselection() {
  if (recordProvinceIndex_ < 0 && recordCityIndex_ < 0) return;
  selectClamped(recordProvinceIndex_, 0, true);
  if (!pickerDataCity_.empty() || sheet_.pickerView->numberOfRows(1) > 0) {
    sheet_.pickerView->reloadComponent(1);
    selectClamped(recordCityIndex_, 1, true);
  }
}

void KTProvincePickerViewController::doneAction() {
  // Nothing listed to choose from: the user is told, and the sheet stays for 取消.
  if (regionsUnreadable() || pickerDataProvinces_.empty()) {
    sheet_.toastUnreadable(*view());
    return;
  }
  auto& picker = *sheet_.pickerView;
  const int provinceRow = picker.selectedRow(0);
  const int cityRow = picker.selectedRow(1);
  auto delegate = delegate_.lock();
  if (!delegate) return;
  // An empty column reports its row as -1 and no name.
  auto nameOf = [](const std::vector<AttributionItem>& list, int row) {
    return row >= 0 && row < static_cast<int>(list.size()) ? list[static_cast<size_t>(row)].cityName : std::string();
  };
  delegate->selectPicker(*this, nameOf(pickerDataProvinces_, provinceRow), provinceRow,
                         nameOf(pickerDataCity_, cityRow), cityRow);
}

void KTProvincePickerViewController::cancelAction() {
  selectClamped(recordProvinceIndex_, 0, false);
  sheet_.pickerView->reloadComponent(1);
  selectClamped(recordCityIndex_, 1, false);
  if (auto delegate = delegate_.lock()) delegate->selectPicker(*this, "", -1, "", -1);
}

}  // namespace kestrova
