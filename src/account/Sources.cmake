list(APPEND KESTROVA_APP_SOURCES
  account/AccountCoreDataHelper.cpp
  account/CoreDataHelper.cpp
  account/KORUHudHelper.cpp
  account/KORURegisterPlugin.cpp
  account/DrawPatternLockView.cpp
  account/DrawPatternLockViewController.cpp
  account/AccountPatternLock.cpp
  account/KORUOutsideLoginPages.cpp
  account/KORUOutsideLoginPlugins.cpp
  account/SinaSSOViewController.cpp
  account/SinaWeibo.cpp)
