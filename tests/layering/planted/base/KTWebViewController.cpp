#include "base/BaseViewController.h"
#include "session/AccountManager.h"
#include "app/UserCenterController.h"
