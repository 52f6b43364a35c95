list(APPEND KESTROVA_APP_SOURCES
  account/KORUHudHelper.cpp
  account/KORURegisterPlugin.cpp
  account/DrawPatternLockView.cpp)
