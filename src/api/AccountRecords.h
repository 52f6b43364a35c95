#pragma once
// What the service says about the logged-in user: account info, asset summary with its holdings,
// the buy constraints of one product, and the real-name record used to open an account.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Value.h"

namespace kestrova {

class AccountInfoModel {
 public:
  // The style name of a risk type code; none for 3, 5 and unknown codes.
  static std::optional<std::string> getRiskName(uint32_t riskType);

  bool authencicationStatus = false;     // set by the account manager only
  bool qznAuthencicationStatus = false;  // set by the account manager only
  uint32_t itemVipFlag = 0;
  uint32_t itemRiskType = 1;
  int32_t itemRiskStar = 0;
  std::string itemRiskName;
  std::string itemDisplayName;
  uint32_t itemSexType = 2;
  std::string itemLoginName;
  // Product id (text) → open flag; none when the answer listed no flags.
  std::optional<std::map<std::string, int64_t>> itemOpenFlagDic;
  int32_t cardCustomNumber = 0;
  int32_t itemBindedCards = 0;
  std::string itemIdNo;
  int32_t identifyAuthStatus = 0;

  bool operator==(const AccountInfoModel&) const = default;
};

// One holding of the asset summary.
class AccountItemAsset {
 public:
  // True when `itemType`, read as signed, is -1 or 3.
  bool isBankOrInsurance() const;

  std::string itemId;
  std::string itemName;
  std::string itemNewestIncomeDate;
  std::string productDuration;
  uint32_t itemType = 0;
  uint32_t insuranceType = 0;
  double itemTotalIncome = 0;
  double itemNeedPayIncome = 0;
  double itemPrepayAmount = 0;
  double itemAsset = 0;
  double itemNewestIncome = 0;
  double rateSevenDays = 0;
  double rateTenThousands = 0;
  double productRate = 0;
  double productMinAmount = 0;
  bool itemDisplay = false;
  bool itemNotRealTimeTA = false;
};

class AccountAssetModel {
 public:
  double assetTotalIncome = 0;
  double assetTotalMoney = 0;
  double assetNeedPayIncome = 0;
  double assetTotalAsset = 0;
  double assetPrepayAmount = 0;
  // The holdings in answer order; none when there are none.
  std::optional<std::vector<std::shared_ptr<AccountItemAsset>>> assetItemArray;
};

class AccountConstraintModel {
 public:
  bool vaildRiskLevel = false;
  bool vaildAge = false;
  bool hasRiskRecord = false;
  int32_t displayRisk = 0;
};

class UserCompleteInfoItem {
 public:
  std::string displayName;
  std::string loginName;
  int32_t hasCompleted = 0;
  int32_t hasAuthenticated = 0;
  std::string trueName;
  std::string identifyCode;
  std::string question;
  bool canChangeTrueName = false;
  bool canChangeIdentifyCode = false;
  bool canChangeQuestion = false;
  std::string token;
  std::string noise;
  std::string securityIndex;
  // The two wheels of the security-question picker; none unless the answer gave a non-empty list.
  std::optional<kit::Value> questionHeaderArray;
  std::optional<kit::Value> questionFooterArray;
};

}  // namespace kestrova
