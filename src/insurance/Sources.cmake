list(APPEND KESTROVA_APP_SOURCES
  insurance/InsuranceSettings.cpp
  insurance/InsuranceBillManager.cpp
  insurance/TransationManagerInsurance.cpp)
