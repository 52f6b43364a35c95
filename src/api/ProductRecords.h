#pragma once
// The catalogue: one sellable product with its yields and facts, the yields of one product on one
// day, and an insurance product's introduction. Products are shared and changed in place (the
// detail request completes the record it is given).

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace kestrova {

class InsuranceIntroItem {
 public:
  std::string introString;
  std::string linkString;
  std::string urlString;
};

class ProductItem {
 public:
  // True when `productType`, read as signed, is -1 or 3 (bank and insurance products).
  bool isBankOrInsurance() const;

  std::string itemId;
  std::string productName;
  std::string productDescription;
  uint32_t productType = 0;
  uint32_t productUnit = 0;
  uint32_t productSold = 0;
  std::string productFlag;
  double rateTenProfit = 0;
  double rateSevenProfit = 0;
  std::string fundCompany;
  std::string fundName;
  std::string fundNumber;
  double productMinAmount = 0;
  std::string productDuration;
  std::string productRisk;
  double productRate = 0;
  std::string productDownTime;
  std::string productTypeName;
  std::string saleStartDate;
  std::string saleEndDate;
  std::string effectStartDate;
  std::string effectEndDate;
  std::string receivedDate;
  std::string additionalDesc;
  std::shared_ptr<InsuranceIntroItem> introItem;
  std::string spId;
  bool daySoldOut = false;
  uint32_t insuranceType = 0;
  bool canSell = false;
};

class RateItem {
 public:
  std::string itemID;
  std::string itemDate;
  double itemRateTenThousands = 0;
  double itemRateSevenDays = 0;
  double itemRateThirtyDays = 0;
  double itemRateYear = 0;
  double itemRateFromAgreement = 0;
};

// The yield table: product id → its yields.
using RateDictionary = std::map<std::string, std::shared_ptr<RateItem>>;

}  // namespace kestrova
