list(APPEND KESTROVA_APP_SOURCES
  cards/SafePay.cpp
  cards/CardQueries.cpp)
