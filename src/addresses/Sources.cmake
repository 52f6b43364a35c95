list(APPEND KESTROVA_APP_SOURCES
  addresses/AddressManager.cpp
  addresses/regions/ProvinceCityCoreDataHelper.cpp
  addresses/regions/ProvincesCoreDataHelper.cpp
  addresses/regions/RegionStore.cpp)
list(APPEND KESTROVA_APP_SOURCES
  addresses/regions/KTAddressPickerViewController.cpp
  addresses/regions/KTProvincePickerViewController.cpp
  addresses/regions/RegionPickerSheet.cpp)
list(APPEND KESTROVA_APP_SOURCES
  addresses/AddContactsController.cpp
  addresses/AddressScreenSupport.cpp
  addresses/EditAddressController.cpp
  addresses/EditContactsController.cpp
  addresses/MyAddressCell.cpp
  addresses/MyAddressViewController.cpp
  addresses/MyContactsView.cpp
  addresses/SelectAddressCell.cpp
  addresses/SelectAddressController.cpp)
