list(APPEND KESTROVA_APP_SOURCES
  trading/OrderPolling.cpp
  trading/TransationManager.cpp
  trading/AmountText.cpp
  trading/FundTradeSupport.cpp
  trading/KTTransationResultViewController.cpp
  trading/KTBuyViewController.cpp
  trading/FundOrderScreens.cpp)
