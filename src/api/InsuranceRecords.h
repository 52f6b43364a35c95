#pragma once
// Insurance: the purchase order filled in place along the buy chain, the order preview, and the
// online policy confirmation. Texts the answer lacks stay empty.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

class InsuranceTransationOrder {
 public:
  std::string itemId;
  std::string amuont;  // fen, written "%.0f"
  std::string bankCode;
  std::string accountNumber;
  std::string payPassword;  // encrypted by the caller
  std::string paykey;
  bool changeChannel = false;
  std::string bankProvince;
  std::string bankCity;
  // The contact address: sent whenever set, so a cleared field reaches the service empty.
  std::optional<std::string> addressProvince;
  std::optional<std::string> addressCity;
  std::optional<std::string> addressDetail;
  std::string contractNum;
  std::string vcode;
  std::string orderId;
  std::string payTime;
  std::string resultDesc;
  bool hasUpload = false;
  std::string effectiveDate;
  std::string expiredDate;
  std::string recieveDate;
  bool changedAddress = false;
  bool changedBankCity = false;
};

class InsuranceOrderModel {
 public:
  std::string name;
  std::string certType;
  std::string certNum;
  std::string mobile;
  std::string insuredMan;
  std::string eneficailOwner;
  double amount = 0;  // yuan, set by the buy screen
  std::string fundName;
  std::string productDuration;
  double productRate = 0;  // percent a year
  std::string effectStartDate;
  std::string spId;
};

class BillConfirmItem {
 public:
  std::string orderTime;
  std::string bankName;
  double amount = 0;
};

class BillConfirmInfo {
 public:
  std::vector<std::shared_ptr<BillConfirmItem>> confirmItemArray;
  std::optional<std::string> productName;
  std::optional<std::string> policyDetail;
};

}  // namespace kestrova
