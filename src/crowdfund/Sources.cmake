list(APPEND KESTROVA_APP_SOURCES
  crowdfund/CrowdFundManager.cpp
  crowdfund/mine/MyCrowfundCell.cpp
  crowdfund/mine/MyCrowdFundHeaderView.cpp
  crowdfund/mine/MyCrowdFundController.cpp
  crowdfund/mine/MyCrowdFundDetailVC.cpp
  crowdfund/mine/MyCrowdFundBonusDetailVC.cpp
  crowdfund/mine/MyCrowdFundElementDetailVC.cpp
  crowdfund/mine/MyCrowFundPackageCell.cpp
  crowdfund/mine/MyCrowFundDetailVC.cpp
  crowdfund/mine/CrowdFundMineScreens.cpp
  crowdfund/mine/CrowdFundDetailCells.cpp
  crowdfund/mine/MyCrowdFundLists.cpp
  crowdfund/mine/MyCrowdFundItemDetailController.cpp
  crowdfund/mine/MyCrowdFundAllDetailController.cpp)
