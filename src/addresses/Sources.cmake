list(APPEND KESTROVA_APP_SOURCES
  addresses/AddressManager.cpp
  addresses/regions/ProvinceCityCoreDataHelper.cpp
  addresses/regions/ProvincesCoreDataHelper.cpp
  addresses/regions/RegionStore.cpp)
list(APPEND KESTROVA_APP_SOURCES
  addresses/regions/KTAddressPickerViewController.cpp
  addresses/regions/KTProvincePickerViewController.cpp
  addresses/regions/RegionPickerSheet.cpp)
