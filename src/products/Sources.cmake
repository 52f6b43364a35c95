list(APPEND KESTROVA_APP_SOURCES
  products/FinanceManager.cpp
  products/GaugeView.cpp
  products/HomeCrowfundCell.cpp
  products/HomeFinanceCell.cpp
  products/KTHomeViewController.cpp
  products/XHHeaderViewController.cpp
  products/XHTableHeaderViewController.cpp
  products/YieldSeries.cpp
  products/KTDFundDetailViewController.cpp
  products/KTDRateChartViewController.cpp
  products/KTDCalculateViewController.cpp
  products/KTFinanceDetailViewController.cpp
  products/KTProductRateViewController.cpp)
