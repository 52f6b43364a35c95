#include "products/KTProductViewController.h"
#include "api/ProductRequests.h"
