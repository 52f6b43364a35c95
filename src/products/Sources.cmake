list(APPEND KESTROVA_APP_SOURCES
  products/FinanceManager.cpp)
