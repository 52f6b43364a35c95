#include "base/BaseViewController.h"
#include "trading/KTBuyViewController.h"
#include "trading/TradeRecordParsing.h"
#include "sim/Simulator.h"
