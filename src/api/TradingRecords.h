#pragma once
// Fund trading and holdings: the holding of one product with its channels, the tip texts of a
// product, the arrival times of a sell, the rows of the transaction and income lists, and the
// income history with its day series. Amounts are fen unless said otherwise; kNoUpperLimit and
// kNoLowerLimit (AnswerReading.h) stand for no limit.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Value.h"

namespace kestrova {

// One sales channel of a holding.
class ItemAssetDetail {
 public:
  std::string channelName;
  std::string channelID;  // a bank code: names the icon, sent as the source of a sell
  std::string displayAccount;
  uint32_t unit = 0;
  bool canQuick = false;
  double totalIncome = 0;
  double income = 0;
  double asset = 0;
  double maxQuickMoney = 0;
  double minQuickMoney = 0;
  double maxNormalMoney = 0;
  double minNormalMoney = 0;
  bool canOtherChannel = false;
};

// The whole holding of one product.
class ItemAsset {
 public:
  bool canQuick = false;
  std::string newestIncomDate;
  std::optional<std::vector<std::shared_ptr<ItemAssetDetail>>> assetDetailArray;
  double totalIncome = 0;
  double income = 0;
  double totalAsset = 0;
  double prepayAmount = 0;
  double maxQuickMoney = 0;
  double minQuickMoney = 0;
  double maxNormalMoney = 0;
  double minNormalMoney = 0;
  double newestIncome = 0;
};

// The tip texts of one product; a text the file lacks stays none.
class TipsItem {
 public:
  std::optional<std::string> buyTips;
  std::optional<std::string> sellAllFooter;
  std::optional<std::string> sellAllHeader;
  std::optional<std::string> sellQucikTips;
  std::optional<std::string> sellAllTips;
  std::optional<std::string> sellNormalTips;
  // bank code → that bank's element of the tip list, unchanged; none without a tip list.
  std::optional<std::map<std::string, kit::Value>> buyTipsDic;
};

// When the money of a quick and of a normal sell arrives.
class SellTime {
 public:
  std::optional<std::string> quickTime;
  std::optional<std::string> normalTime;
};

// One transaction (buy or sell) of a holding. Texts the row lacks stay none.
class BuyDetailItem {
 public:
  // The status words: exactly "成功"; containing "成功"; containing "失败", "无效" or "关闭".
  // A missing or empty status answers false to all three: it is neither a success nor a failure.
  bool isBuySuccess() const;
  bool isSuccess() const;
  bool isFailed() const;

  std::optional<std::string> status;
  std::optional<std::string> date;
  double amount = 0;
  double incomeAmount = 0;
  int32_t type = 0;  // 1 buy, 2 sell
  std::optional<std::string> bankName;
  std::optional<std::string> channelName;
  std::optional<std::string> startDate;
  std::optional<std::string> startDateTitle;
  std::string itemId;
  uint32_t statusCode = 0;
  std::optional<std::string> effectStartDate;
  std::optional<std::string> effectEndDate;
  std::optional<std::string> receivedDate;
  std::optional<std::string> additionalDesc;
  std::optional<std::string> orderId;
  bool canDownload = false;
};

// One income line of a holding.
class IncomeDetailItem {
 public:
  std::optional<std::string> channelName;
  std::optional<std::string> logDate;
  int32_t incomeAmount = 0;
  int32_t totalIncomeAmount = 0;
};

// Daily income as the service lists it (yuan per "yyyy-MM-dd" day), and the gap-free series of
// days ending today that the charts draw.
class HistoryIncome {
 public:
  // Fills valuesArray and datesArray with `dayCount` days ending at the clock's present moment, in
  // the device's time zone: labels "MM.dd"; a day without a row repeats the day before (0 before
  // the first row). Replaces an earlier series; nothing for a count of 0 or less.
  void fillDaySeries(int32_t dayCount);

  std::optional<std::map<std::string, double>> historyIncomeDictionary;
  std::optional<std::string> historyIncomeStartDate;
  std::optional<std::string> historyIncomeEndDate;
  double maxHistoryIncome = 0;
  double minHistoryIncome = 0;
  std::vector<double> valuesArray;
  std::vector<std::string> datesArray;
};

}  // namespace kestrova
