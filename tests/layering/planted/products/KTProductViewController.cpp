#include "app/base/BaseViewController.h"
#include "trading/KTBuyViewController.h"
#include "trading/TradeManager.h"
#include "sim/Simulator.h"
