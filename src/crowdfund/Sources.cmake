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
list(APPEND KESTROVA_APP_SOURCES
  crowdfund/mine/MyCrowfundCell.cpp
  crowdfund/mine/MyCrowdFundHeaderView.cpp
  crowdfund/mine/MyCrowdFundController.cpp
  crowdfund/mine/MyCrowdFundDetailVC.cpp
  crowdfund/mine/MyCrowdFundBonusDetailVC.cpp
  crowdfund/mine/MyCrowdFundElementDetailVC.cpp
  crowdfund/mine/MyCrowFundDetailVC.cpp
  crowdfund/mine/CrowdFundMineScreens.cpp
  crowdfund/mine/CrowdFundDetailCells.cpp
  crowdfund/mine/MyCrowdFundLists.cpp
  crowdfund/mine/MyCrowdFundItemDetailController.cpp
  crowdfund/mine/MyCrowdFundAllDetailController.cpp)
