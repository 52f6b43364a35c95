#include "trading/TransationManager.h"
#include "products/KTHomeViewController.h"
#include "insurance/InsuranceScreens.h"
