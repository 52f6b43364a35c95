#pragma once
// Bank cards: what the bind-card form offers (banks, known cards), the cards usable for a product
// with their limits, and a card's payment channel. Amounts are fen; kNoUpperLimit and
// kNoLowerLimit (AnswerReading.h) stand for no limit.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Value.h"

namespace kestrova {

class BankItemItem {
 public:
  std::string bankCode;
  std::string bankName;
  bool needCheckMobile = false;
  bool supportNetbank = false;
  bool supportEasypay = false;
  bool canChangeMobile = false;
  bool canChangeAccountNum = false;
  bool ifFreeze = false;
};

// A card the form already knows. Verification codes and identity numbers that an answer may carry
// are never read: they are not kept, logged or shown anywhere.
class CardItemItem {
 public:
  std::string accountNum;
  std::string bankCode;
  int32_t cardType = 0;
  int32_t identifyType = 0;
  std::string mobile;
  std::string date;
  std::string trueName;
};

class BindCardInfoItem {
 public:
  std::vector<std::shared_ptr<BankItemItem>> bankArray;
  std::vector<std::shared_ptr<CardItemItem>> cardArray;
  std::optional<kit::Value> productArray;  // the answer's list, unchanged
  bool notBindCard = false;
  std::string token;
};

class SupportProductItem {
 public:
  std::string itemId;
  std::string itemName;
  double minAmount = 0;
  double maxAmount = 0;
  bool supportCardAllBind = false;
  double dayAmount = 0;
};

class BankInfoItem {
 public:
  // Two cards are the same card when their full numbers are equal.
  bool operator==(const BankInfoItem& other) const { return accountNumber == other.accountNumber; }
  size_t hash() const { return std::hash<std::string>()(accountNumber); }

  std::string bankCode;
  std::string bankName;
  std::string accountNumber;
  std::string accountNumberDisplay;
  std::string bankProvinceCode;
  std::string bankCityCode;
  std::string bankAllName;
  int32_t defaultStatus = 0;
  int32_t bindStatus = 0;
  int32_t signStatus = 0;
  double maxAmount = 0;
  double minAmount = 0;
  std::optional<std::vector<std::shared_ptr<SupportProductItem>>> supportItemArray;
  std::string limitString;
  double maxAmountDay = 0;
  bool defaultPayStatus = false;
  bool defaultWithdrawStatus = false;
  std::string mobile;
  std::string contractNum;
};

class ItemBankList {
 public:
  std::string itemID;
  double maxAmount = 0;
  double minAmount = 0;
  bool isAllBind = false;
  std::optional<std::vector<std::shared_ptr<BankInfoItem>>> bankInfoList;
  std::string token;
  uint32_t itemType = 0;
};

class CardChannelModel {
 public:
  bool channelAvailable = false;
  double maxAmount = 0;
  double maxAmountDay = 0;
  std::string mobile;
};

}  // namespace kestrova
