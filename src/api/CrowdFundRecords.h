#pragma once
// Crowdfunding: projects and their packages, the rights a share gives (goods and producer
// badges), a project page's configuration, orders, the user's holdings and transaction lines.
// Amounts are fen as the service sends them; the derived texts turn them into yuan.
//
// Ids the service may send as numbers are held as their decimal text: a field read "as text" and
// one kept "as sent" both print and compare as the server's value.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/AddressRecords.h"

namespace kestrova {

class CrowdFundPackage {
 public:
  // Counts below 10000 as they are, otherwise "%.1f万".
  std::string buyerCountString() const;
  std::string remainCountString() const;
  std::string totalCountString() const;
  // The share price in whole yuan (cut toward zero) with thousands separators.
  std::string priceString() const;

  std::string packageId;
  std::string name;
  std::string desc;
  std::string brief;
  uint32_t type = 0;
  uint32_t level = 0;
  uint32_t buyLimit = 0;
  uint32_t status = 0;  // 0 not open, 2 sold out, 3 closed, else on sale
  int32_t totalCount = 0;
  int32_t remainCount = 0;
  int32_t buyerCount = 0;
  double price = 0;     // fen per share
  double extraFee = 0;  // fen, once per order
  bool isTop = false;
  bool needMobile = false;
  bool needAddress = false;
};

class CrowdFundProject {
 public:
  // 0 not started, 1 target reached, 2 raising, 3 ended short of the target.
  uint32_t crowdFundStatus() const;
  std::string statusDescription() const;
  std::string soldAmountString() const;
  std::string supportCountString() const;
  std::string remainDayString() const;

  std::string projectId;
  std::string name;
  std::string desc;
  std::optional<std::vector<std::shared_ptr<CrowdFundPackage>>> packageArray;
  uint32_t timeStatus = 0;  // 0 not started, 2 ended, else running
  uint32_t amountStatus = 0;
  double targetAmount = 0;
  double soldAmount = 0;
  float progress = 0;  // percent
  int64_t supportCount = 0;
  int32_t remainDay = 0;
};

// One right bought with a share.
class CrowdFundElement {
 public:
  virtual ~CrowdFundElement() = default;
  // Goods for the kinds 1 and 3, a producer badge for 2, a plain right otherwise.
  static std::shared_ptr<CrowdFundElement> createElementWithType(const std::string& type);

  std::string elementId;
  std::string name;
  std::string orderId;
  std::string projectId;
  std::string projectName;
  std::string packageId;
  std::string packageName;
  std::string createTime;
  std::optional<std::string> grantTime;
  std::optional<std::string> elementType;
  std::string statusDesc;
  uint32_t status = 0;  // 3 granted, 5 failed, else pending
  int32_t type = 0;
  int32_t count = 0;
  bool needMobile = false;
  bool needAddress = false;
};

class CrowdFundGoods : public CrowdFundElement {
 public:
  std::shared_ptr<AddressModel> address;
  std::shared_ptr<ContactsModel> contact;
  std::optional<std::string> link;  // an electronic item (kind 3)
};

class CrowdFundBonus : public CrowdFundElement {
 public:
  double tenderPrice = 0;  // fen per unit
  double amount = 0;       // fen: count × tenderPrice
};

// The static configuration of a project's page; a key the file lacks stays none.
class CrowdfundCMSItem {
 public:
  std::optional<std::string> movieUrl;
  std::optional<std::string> shareContent;
  std::optional<std::string> shareImage;
  std::optional<std::string> detailUrl;
  std::optional<std::string> rightUrl;
};

class OrderModel {
 public:
  std::string orderId;
  std::string projectId;
  std::string projectName;
  std::string packageId;
  std::string packageName;
  std::string packageBrief;
  std::string packageDesc;
  uint32_t packageType = 0;
  std::string payBankName;
  std::string createTime;
  uint32_t status = 0;  // 1 waits for payment; 3, 6 done; 4, 7 failed
  std::string statusDesc;
  std::string memo;
  int32_t remainTime = 0;  // seconds left to pay
  double orderAmount = 0;
  int32_t orderCounts = 0;
  bool needMobile = false;
  bool needAddress = false;
  std::shared_ptr<ContactsModel> contact;
  std::shared_ptr<AddressModel> address;
};

class CrowdFundProjectAsset {
 public:
  std::string itemId() const { return project ? project->projectId : std::string(); }
  std::string itemName() const { return project ? project->name : std::string(); }
  uint32_t crowdFundStatus() const { return project ? project->crowdFundStatus() : 0; }

  std::shared_ptr<CrowdFundProject> project;
  double payAmount = 0;
  int32_t elementCount = 0;
  int32_t bonusCount = 0;
};

class CrowdFundBuyDetail {
 public:
  // One order, one line: equal when the order ids are.
  bool operator==(const CrowdFundBuyDetail& other) const { return orderId == other.orderId; }
  size_t hash() const { return std::hash<std::string>()(orderId); }

  std::string orderId;
  std::string packageName;
  std::string buyTime;
  std::string statusDesc;
  double amount = 0;
  uint32_t statusCode = 0;
};

}  // namespace kestrova
