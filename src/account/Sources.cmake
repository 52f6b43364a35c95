list(APPEND KESTROVA_APP_SOURCES
  account/AccountCoreDataHelper.cpp
  account/CoreDataHelper.cpp
  account/KORUHudHelper.cpp
  account/KORURegisterPlugin.cpp)
