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
  account/CXCaptureCameraController.cpp
  account/KTCropperViewController.cpp
  account/KTRealNameAuthenticationViewController.cpp
  account/PersonalCenterCell.cpp
  account/PersonalCenterScreens.cpp
  account/PersonalCenterViewController.cpp
  account/RealNameTableViewCell.cpp
  account/UploadCardButton.cpp
  account/UploadCardViewController.cpp
  account/KTQuestionPickerViewController.cpp
  account/KTOpenAccountViewController.cpp
  account/KTEvaluationViewController.cpp
  account/KTEvaluationResultViewController.cpp
  account/IdentityScreens.cpp)
