list(APPEND KESTROVA_APP_SOURCES
  trading/OrderPolling.cpp
  trading/TransationManager.cpp)
