list(APPEND KESTROVA_APP_SOURCES
  crowdfund/CrowdFundManager.cpp)
list(APPEND KESTROVA_APP_SOURCES
  crowdfund/TransationManagerCrowdfund.cpp
  crowdfund/CrowdfundUI.cpp
  crowdfund/project/XCDHeaderView.cpp
  crowdfund/project/CrowfundPackageCell.cpp
  crowdfund/project/KTCrowfundDetailVC.cpp)
list(APPEND KESTROVA_APP_SOURCES
  crowdfund/CrowdfundScreensHelper.cpp
  crowdfund/order/CrowfundConfirmCells.cpp
  crowdfund/order/KTCrowfundConfirmOrderVC.cpp
  crowdfund/order/MyCrowdFundTransationDetailVC.cpp
  crowdfund/order/KTCrowfundConfirmBuyVC.cpp
  crowdfund/order/KTCrowfundBuyDataSource.cpp
  crowdfund/order/KTCrowfundBuyVC.cpp
  crowdfund/order/MyCrowdFundTransationResultVC.cpp)
