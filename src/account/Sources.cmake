list(APPEND KESTROVA_APP_SOURCES
  account/AccountCoreDataHelper.cpp
  account/AccountManager.cpp
  account/CoreDataHelper.cpp
  account/KORUControlPlugin.cpp
  account/KORUHudHelper.cpp
  account/KORULoginViewController.cpp
  account/KORURegViewController.cpp
  account/KORURegisterPlugin.cpp
  account/KORUWebPageViewController.cpp
  account/UserCenterHeaderView.cpp)
list(APPEND KESTROVA_APP_SOURCES account/AccountManagerContacts.cpp)
