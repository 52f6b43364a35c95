list(APPEND KESTROVA_APP_SOURCES
  trading/OrderPolling.cpp
  trading/TransationManager.cpp
  trading/AmountText.cpp
  trading/FundTradeSupport.cpp
  trading/KTTransationResultViewController.cpp
  trading/KTBuyViewController.cpp
  trading/FundOrderScreensHelper.cpp
  trading/FundHoldingQuery.cpp
  trading/FundCardList.cpp
  trading/KTAssetPickerViewController.cpp
  trading/KTSellMoneyViewController.cpp
  trading/KTSellPassViewController.cpp)
