#pragma once
// The bank card requests: what the bind-card form offers, the SMS code, the binding, the cards
// usable for a product or held by the user with their limits, the user's card list with the
// contact address on file, a card's payment channel, and a card-location update.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/AddressRecords.h"
#include "api/CardRecords.h"
#include "api/KestrovaRequest.h"

namespace kestrova {

// The type of a loaded product by id (the catalogue's product dictionary), none when it is not
// loaded. The catalogue installs it; until then every product reads as type 0.
using ProductTypeLookup = std::function<std::optional<uint32_t>(const std::string& itemId)>;
void setProductTypeLookup(ProductTypeLookup lookup);
bool hasProductTypeLookup();

class KestrovaBindCardInfoRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/card/auth/query"};
  }
  std::optional<RequestParams> requestParams() const override;

  std::shared_ptr<BindCardInfoItem> bindCardInfoItem() const;
};

class KestrovaSendVcodeRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::POST, Host::api, "/_u/app/card/auth/sendsms", Encoding::utf8};
  }
  std::optional<RequestParams> requestParams() const override;
  bool requestSecretMethod() const override { return true; }

  std::string bankCode;
  std::string cardNum;
  std::string mobile;
  std::string key;
  std::string channelChangeFlag;
  std::string productId;
};

class KestrovaBindCardRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::POST, Host::api, "/_u/app/card/auth/bind", Encoding::utf8};
  }
  std::optional<RequestParams> requestParams() const override;
  bool requestSecretMethod() const override { return true; }

  std::string bankCode;
  std::string cardNum;
  std::string mobile;
  std::string vcode;
  std::string key;
  std::string bankProvince;
  std::string bankCity;
  // The contact address: sent whenever set, so a cleared field reaches the service empty.
  std::optional<std::string> addressProvince;
  std::optional<std::string> addressCity;
  std::optional<std::string> addressDetail;
};

using BankInfoList = std::vector<std::shared_ptr<BankInfoItem>>;

class KestrovaBankListRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override;
  std::optional<RequestParams> requestParams() const override;

  // The cards usable for each product (type other than 1).
  std::optional<std::vector<std::shared_ptr<ItemBankList>>> itemBankList() const;
  // The user's bank list (type 1).
  std::optional<BankInfoList> bankList() const;
  std::string token() const;

  static std::optional<std::vector<std::shared_ptr<ItemBankList>>> parseItemBankListWithData(
      const kit::Value& data);
  static std::optional<BankInfoList> parseBankListWithData(const kit::Value& data);
  // One card, its limits kept within [minAmount, maxAmount]; none when it is not an object.
  static std::shared_ptr<BankInfoItem> getBankInfoItem(const kit::Value& element, double maxAmount,
                                                       double minAmount);
  // The products a card pays for; none unless `list` is a non-empty list.
  static std::optional<std::vector<std::shared_ptr<SupportProductItem>>> getSupportProductArray(
      const std::optional<kit::Value>& list, double maxAmount, double minAmount);

  std::string itemID;
  uint32_t type = 0;
};

class KestrovaKTCardListRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/bank/get_user_bank_card_list/"};
  }
  // The account's own cards and contact address: an answer after its session ended is another user's.
  bool requestNeedsSession() const override { return true; }
  std::optional<RequestParams> requestParams() const override;

  std::optional<BankInfoList> cardList() const;
  std::string token() const;
  std::shared_ptr<AddressModel> address() const;

  std::shared_ptr<BankInfoItem> parseBankItemWithData(const kit::Value& element) const;
};

class KestrovaCardChannelRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/channel/query_available_channels"};
  }
  std::optional<RequestParams> requestParams() const override;

  std::shared_ptr<CardChannelModel> cardChannel() const;
  std::shared_ptr<CardChannelModel> parseDataWithDict(const kit::Value& dictionary) const;

  std::string cardNum;
  std::string bankCode;
  std::string spId;  // held for the caller; the service does not take it
};

class KestrovaSetCardCityRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::POST, Host::api, "/_u/app/bank/set_bank_card_attribution"};
  }
  std::optional<RequestParams> requestParams() const override;

  std::string bankCode;
  std::string cardNum;
  std::string bankProvince;
  std::string bankCity;
  std::string branchName;
  std::string token;
  std::string itemId;
};

}  // namespace kestrova
