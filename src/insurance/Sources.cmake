list(APPEND KESTROVA_APP_SOURCES
  insurance/InsuranceSettings.cpp
  insurance/InsuranceBillManager.cpp
  insurance/TransationManagerInsurance.cpp
  insurance/KTInsuranceBuyDataSource.cpp
  insurance/InsuranceArt.cpp
  insurance/InsuranceFigureCard.cpp
  insurance/InsuranceScreens.cpp
  insurance/KTProductDescriptionController.cpp
  insurance/KTInsuranceConfirmOrderVC.cpp
  insurance/KTInsuranceBuyVC.cpp
  insurance/InsuranceDetailVC.cpp
  insurance/MyInsuranceDetailVC.cpp
  insurance/KTInsuranceDetailVC.cpp)
