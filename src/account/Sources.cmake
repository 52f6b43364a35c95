list(APPEND KESTROVA_APP_SOURCES
  account/AccountCoreDataHelper.cpp
  account/AccountManager.cpp
  account/AccountPatternLock.cpp
  account/CoreDataHelper.cpp
  account/DrawPatternLockView.cpp
  account/DrawPatternLockViewController.cpp
  account/KORUControlPlugin.cpp
  account/KORUHudHelper.cpp
  account/KORULoginViewController.cpp
  account/KORUOutsideLoginPages.cpp
  account/KORUOutsideLoginPlugins.cpp
  account/KORURegViewController.cpp
  account/KORURegisterPlugin.cpp
  account/KORUWebPageViewController.cpp
  account/SinaSSOViewController.cpp
  account/SinaWeibo.cpp
  account/UserCenterHeaderView.cpp)
list(APPEND KESTROVA_APP_SOURCES account/AccountManagerContacts.cpp)
list(APPEND KESTROVA_APP_SOURCES
  account/KTQuestionPickerViewController.cpp
  account/KTOpenAccountViewController.cpp
  account/KTEvaluationViewController.cpp
  account/KTEvaluationResultViewController.cpp
  account/IdentityScreens.cpp)
