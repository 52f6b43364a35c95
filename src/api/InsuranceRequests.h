#pragma once
// The insurance requests: the order preview, the user's account at the insurer and its opening,
// the payment and the transaction check that follows, the purchases awaiting policy
// confirmation with the product's policy text, the confirmation, and a policy document's address.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/InsuranceRecords.h"
#include "api/KestrovaRequest.h"

namespace kestrova {

class KTInsuranceOrderRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/cashdesk/query_order_info"};
  }
  // Acts for the logged-in account, or reads what only it may see.
  bool requestNeedsSession() const override { return true; }
  std::optional<RequestParams> requestParams() const override;

  std::shared_ptr<InsuranceOrderModel> insuranceOrder() const;

  std::string itemId;
  std::string accountNum;
};

// Result code 0: the account is open; 1: not yet.
class KTQueryOpenAccountRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/cash_desk/query_account_result"};
  }
  // Acts for the logged-in account, or reads what only it may see.
  bool requestNeedsSession() const override { return true; }
  std::optional<RequestParams> requestParams() const override;

  std::string sp_id;
};

class KTOpenInsuranceAccountRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::POST, Host::api, "/_u/app/cash_desk/openAccount", Encoding::utf8};
  }
  std::optional<RequestParams> requestParams() const override;
  bool requestSecretMethod() const override { return true; }

  std::shared_ptr<InsuranceTransationOrder> transationOrder;
};

class KTInsuranceBuyRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::POST, Host::api, "/_u/app/cash_desk/pay", Encoding::utf8};
  }
  std::optional<RequestParams> requestParams() const override;
  bool requestSecretMethod() const override { return true; }

  // `order`, with the order id of the payment written in.
  std::shared_ptr<InsuranceTransationOrder> resultOrder();

  std::shared_ptr<InsuranceTransationOrder> order;
};

class KTinsuranceCheckRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/cash_desk/query_trans_state"};
  }
  // Acts for the logged-in account, or reads what only it may see.
  bool requestNeedsSession() const override { return true; }
  std::optional<RequestParams> requestParams() const override;

  // `order`, with the pay time, result text and policy dates written in.
  std::shared_ptr<InsuranceTransationOrder> resultOrder();

  std::shared_ptr<InsuranceTransationOrder> order;
};

class KTGetBillConfirmItemArrayRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/account/get_bill_confirm_info"};
  }
  std::optional<RequestParams> requestParams() const override;

  // Empty (not none) when the answer lists nothing.
  std::optional<std::vector<std::shared_ptr<BillConfirmItem>>> billConfirmItemArray() const;

  std::string itemId;
};

// The product's policy file.
class KTGetBillConformInfoRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override;
  std::optional<RequestParams> requestParams() const override { return std::nullopt; }

  std::shared_ptr<BillConfirmInfo> billConfirmInfo() const;

  std::string itemId;
};

class KTConfirmBillRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/account/confirm_bill"};
  }
  // Acts for the logged-in account, or reads what only it may see.
  bool requestNeedsSession() const override { return true; }
  std::optional<RequestParams> requestParams() const override;

  std::string itemId;
};

class KTInsurancePolicyURLRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/account/get_url"};
  }
  std::optional<RequestParams> requestParams() const override;

  std::optional<std::string> insuranceURL() const;

  std::string orderId;
};

}  // namespace kestrova
