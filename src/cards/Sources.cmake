list(APPEND KESTROVA_APP_SOURCES
  cards/SafePay.cpp
  cards/CardQueries.cpp
  cards/AccountAndCardManager.cpp
  cards/KTBindCardViewController.cpp
  cards/KTSupportCardViewController.cpp
  cards/MyCardTableViewCell.cpp
  cards/CardProductLookup.cpp
  cards/CardScreens.cpp
  cards/KTCardPickerViewController.cpp
  cards/MyCardSelectProductCell.cpp
  cards/MyCardSelectProductVC.cpp
  cards/MyCardViewController.cpp
  cards/MyCardDetailViewController.cpp
  cards/ChangeCardChannelVC.cpp)
