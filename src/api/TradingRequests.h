#pragma once
// The fund trading requests: pay (buy), sell (redeem), the order state that follows both, the
// arrival time of a sell, the holding of one product, the tip file of a product, the paged
// transaction and income lists, and the income history behind the profit charts.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/AnswerReading.h"
#include "api/KestrovaRequest.h"
#include "api/TradingRecords.h"

namespace kestrova {

class KestrovaPayRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::POST, Host::api, "/_u/app/cashdesk/pay"};
  }
  std::optional<RequestParams> requestParams() const override;
  bool requestSecretMethod() const override { return true; }

  // "order_id" of the answer's "ret_info".
  std::optional<std::string> orderID() const;

  std::string itemID;
  std::string amuont;  // fen, written "%f"
  std::string bankCode;
  std::string accountNumber;  // encrypted by the caller
  std::string payPassword;    // encrypted by the caller
  std::string paykey;
};

class KestrovaSellRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::POST, Host::api, "/_u/app/withdraw/hx"};
  }
  std::optional<RequestParams> requestParams() const override;
  bool requestSecretMethod() const override { return true; }

  std::optional<std::string> orderID() const;

  std::string itemID;
  std::string amuont;
  std::string bankCode;
  std::string accountNumber;
  std::string payPassword;
  std::string paykey;
  std::string bankFromCode;  // the channel sold from
  std::string bankProvinceName;
  std::string bankCityName;
  int32_t serviceType = 0;  // 1 quick, 2 normal
};

class KestrovaTransactionStateRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/0/query_trans_state/0"};
  }
  std::optional<RequestParams> requestParams() const override;

  // Empty unless the answer gives a non-empty text.
  std::string confirmTime() const;
  std::string displayTime() const;
  std::string recieveTime() const;

  std::string orderID;
  int32_t serviceType = 0;  // 1 after a pay, 2 after a sell
};

class KestrovaSellTimeRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/0/withdraw/0/get_redeem_arrival_time/0"};
  }
  std::optional<RequestParams> requestParams() const override;

  std::optional<std::string> confirmTime() const;

  std::string itemId;
  int32_t type = 0;  // 1 quick, 2 normal
};

class KestrovaItemAssetRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/0/account/0/get_item_asset_info/0"};
  }
  std::optional<RequestParams> requestParams() const override;

  std::shared_ptr<ItemAsset> itemAsset() const;

  // The readings of the holding's figures: an amount (text only, else 0), an upper limit (no
  // limit unless a positive text) and a lower limit (likewise).
  static double getValue(const std::optional<kit::Value>& value);
  static double getMaxValue(const std::optional<kit::Value>& value);
  static double getMinValue(const std::optional<kit::Value>& value);

  std::string itemId;
};

// The product's static tip file.
class KestrovaTipsRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override;
  std::optional<RequestParams> requestParams() const override { return std::nullopt; }

  std::shared_ptr<TipsItem> tipsItem() const;

  std::string itemId;
};

class KestrovaBuyDetailRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/0/account/0/get_item_trans_detail/0"};
  }
  std::optional<RequestParams> requestParams() const override;

  // None when "ret_info" is null; empty without rows.
  std::optional<std::vector<std::shared_ptr<BuyDetailItem>>> buyDetailArray() const;
  // All rows of the list, every page ("sql_found_rows").
  int32_t totalCount() const;

  int32_t pageNum = kNotGiven;       // sent as "0" when not given
  int32_t countPerPage = kNotGiven;  // sent as "10" when not given
  std::string itemID;
  std::string startDate;
  std::string endDate;
};

class KestrovaIncomeDetailRequest : public KestrovaBuyDetailRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/0/account/0/get_item_income_detail/0"};
  }

  std::optional<std::vector<std::shared_ptr<IncomeDetailItem>>> incomeDetailArray() const;
};

class KestrovaAccountHistoryIncomeRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override;
  std::optional<RequestParams> requestParams() const override;

  std::shared_ptr<HistoryIncome> historyIncome() const;

  // The rows of one history kind, in yuan, with their extremes. Nothing is set for an empty list,
  // an unknown kind, or a row that cannot be read.
  static std::shared_ptr<HistoryIncome> parseHistoryIncomeDicWithData(const kit::Value& data, uint32_t type);

  std::string itemID;
  uint32_t type = 0;  // 0 total of a product, 1 daily of all holdings, 2 daily of one product
  int32_t dayCount = 0;
};

}  // namespace kestrova
