list(APPEND KESTROVA_APP_SOURCES
  app/UserCenterCell.cpp
  app/UserCenterController.cpp
  app/base/BaseViewController.cpp
  app/base/StatisticsRecorder.cpp
  app/base/SystemVersion.cpp
  app/base/XJMenuFrameController.cpp
  app/base/XJNavBaseViewController.cpp
  app/base/XJNavigationBar.cpp
  app/base/XJNavigationBarView.cpp
  app/base/XJNavigationController.cpp)
