#include "base/XJNavigationController.h"
#include "account/KTOpenAccountViewController.h"
