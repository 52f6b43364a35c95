list(APPEND KESTROVA_APP_SOURCES
  crowdfund/CrowdFundManager.cpp)
