#include "Planted.h"
#include "kit/net/HttpRequest.h"
#include "passport/KORUMainManager.h"
#include "ui/BaseCell.h"
#include <gtest/gtest.h>
