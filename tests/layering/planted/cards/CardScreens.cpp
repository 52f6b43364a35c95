#include "session/AccountManager.h"
#include "addresses/regions/KTProvincePickerViewController.h"
#include "products/FinanceManager.h"
