#pragma once
// The crowdfunding requests: the project pages and one project with its packages, a project's
// configuration file, creating, completing, paying and checking an order; the paged lists of the
// user's holdings, rights and transactions, and the details of one right, badge or order.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/AnswerReading.h"
#include "api/CrowdFundRecords.h"
#include "api/KestrovaRequest.h"

namespace kestrova {

// --- Paging ----------------------------------------------------------------------------------------

// The paging every crowdfunding list shares: page_no and page_size ("0" and "10" unless given),
// and the total of all pages from "sql_found_rows".
class KTCrowdFundListRequest : public KestrovaRequest {
 public:
  std::optional<RequestParams> requestParams() const override;

  int32_t totalCount() const;

  int32_t pageNum = kNotGiven;
  int32_t countPerPage = kNotGiven;

 protected:
  // The key of the answer's list.
  virtual std::string listKey() const { return "ret_info"; }
};

// A crowdfunding list of one kind of record.
template <class Model>
class KTCrowdFundListOf : public KTCrowdFundListRequest {
 public:
  using ModelList = std::vector<std::shared_ptr<Model>>;

  // None while the last send failed, and when the list is missing or empty.
  std::optional<ModelList> dataArray() const {
    const kit::Value* answer = successDictionary();
    if (!answer) return std::nullopt;
    return parseDataArrayWithData(*answer);
  }
  std::optional<ModelList> parseDataArrayWithData(const kit::Value& data) const;
  // One record from one element; none for an element that cannot be read (it is skipped).
  virtual std::shared_ptr<Model> parseDataWithDict(const kit::Value& element) const = 0;
};

// A list of one project of the user's holdings.
template <class Model>
class KTCrowdFundProjectScopedListOf : public KTCrowdFundListOf<Model> {
 public:
  std::optional<RequestParams> requestParams() const override {
    auto params = KTCrowdFundListOf<Model>::requestParams();
    addParamIfNotEmpty(*params, "project_code", projectId);
    return params;
  }

  std::string projectId;
  std::string startDate;  // kept for the screens; the service takes no dates
  std::string endDate;
};

// --- Projects, configuration, orders ---------------------------------------------------------------

class KTCrowdFundProjectListRequest : public KTCrowdFundListOf<CrowdFundProject> {
 public:
  bool requestServesNoAccount() const override { return true; }
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/mall/get_all_cfproject"};
  }

  std::optional<ModelList> projectListArray() const { return dataArray(); }
  // project id → project; a later project with the same id wins.
  std::optional<std::map<std::string, std::shared_ptr<CrowdFundProject>>> projectListDic() const;

  std::shared_ptr<CrowdFundProject> parseDataWithDict(const kit::Value& element) const override;

 protected:
  std::string listKey() const override { return "project_info_list"; }
};

class KTCrowdFundProjectDetailRequest : public KestrovaRequest {
 public:
  bool requestServesNoAccount() const override { return true; }
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/mall/get_cfproject_info"};
  }
  std::optional<RequestParams> requestParams() const override;

  // The project read from the answer with its packages, under the id that was asked for; the
  // `project` input unchanged while the last send failed. Replaces the input.
  std::shared_ptr<CrowdFundProject> resultProject();

  std::shared_ptr<CrowdFundProject> project;
};

class KTCMSCrowdfundRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override;
  std::optional<RequestParams> requestParams() const override { return std::nullopt; }

  std::shared_ptr<CrowdfundCMSItem> crowdfundCMSItem() const;

  std::string productId;  // the project id
};

class KTCrowfundCreateOrderRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::POST, Host::api, "/_u/app/cashdesk/create_order", Encoding::utf8};
  }
  std::optional<RequestParams> requestParams() const override;
  bool requestSecretMethod() const override { return true; }
  // Only 0, 50000, 60035 and 53003 pass through from "ret"; any other gives 900002.
  void setRequestResultCode(kit::HttpRequest& request) override;

  // requestOrder, with the order id, state text, creation time and time left to pay written in.
  std::shared_ptr<OrderModel> createdOrder();

  std::shared_ptr<OrderModel> requestOrder;
};

// Order creation: the answer names an earlier order the user has to settle first.
inline constexpr int32_t KTResultCodeUnsettledOrder = 53003;

class KTCrowfundUpdateOrderRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::POST, Host::api, "/_u/app/cashdesk/update_order", Encoding::utf8};
  }
  std::optional<RequestParams> requestParams() const override;
  bool requestSecretMethod() const override { return true; }

  std::shared_ptr<OrderModel> order;
};

class KTCrowfundBuyRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::POST, Host::api, "/_u/app/cashdesk/pay_order"};
  }
  std::optional<RequestParams> requestParams() const override;
  bool requestSecretMethod() const override { return true; }

  std::string orderId;
  std::string bankCode;
  std::string accountNo;
  std::string payPwd;  // encrypted by the caller
  std::string key;
};

class KTCrowfundCheckRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/cashdesk/query_order"};
  }
  // Acts for the logged-in account, or reads what only it may see.
  bool requestNeedsSession() const override { return true; }
  std::optional<RequestParams> requestParams() const override;

  // 1 paid, 2 still in progress, 3 failed or unknown.
  uint32_t orderStatus() const;
  std::string orderDesc() const;
  std::optional<std::string> orderPayTime() const;

  std::string orderId;
};

// --- Holdings --------------------------------------------------------------------------------------

class KTCrowdFundAssetListRequest : public KTCrowdFundListOf<CrowdFundProjectAsset> {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/account/get_cfproject_asset_list"};
  }
  // The account's own holdings: an answer that comes after its session ended is another user's.
  bool requestNeedsSession() const override { return true; }

  std::optional<ModelList> assetArray() const { return dataArray(); }
  std::shared_ptr<CrowdFundProjectAsset> parseDataWithDict(const kit::Value& element) const override;

 protected:
  std::string listKey() const override { return "project_info_list"; }
};

// All rights of a project, each of the kind its type names.
class KTCrowdFundElementListRequest : public KTCrowdFundProjectScopedListOf<CrowdFundElement> {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/account/get_cfproject_income_detail/"};
  }
  std::shared_ptr<CrowdFundElement> parseDataWithDict(const kit::Value& element) const override;

 protected:
  std::string listKey() const override { return "income_detail_list"; }
  // The fields every right list fills.
  void fillCommonFields(CrowdFundElement& right, const kit::Value& element) const;
};

class KTCrowdFundElementWithoutBonusListRequest : public KTCrowdFundElementListRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/account/get_cfproject_element_detail/"};
  }
  std::shared_ptr<CrowdFundElement> parseDataWithDict(const kit::Value& element) const override;

 protected:
  std::string listKey() const override { return "element_detail_list"; }
};

class KTCrowdFundBonusListRequest : public KTCrowdFundElementListRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/account/get_cfproject_bonus_detail/"};
  }
  std::shared_ptr<CrowdFundElement> parseDataWithDict(const kit::Value& element) const override;

 protected:
  std::string listKey() const override { return "bonus_detail_list"; }
};

class KTCrowdFundBuyDetailListRequest : public KTCrowdFundProjectScopedListOf<CrowdFundBuyDetail> {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/account/get_cfproject_trans_detail/"};
  }
  std::shared_ptr<CrowdFundBuyDetail> parseDataWithDict(const kit::Value& element) const override;

 protected:
  std::string listKey() const override { return "trans_detail_list"; }
};

class KTCrowdFundElementDetailRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/account/get_cfproject_element_info/"};
  }
  std::optional<RequestParams> requestParams() const override;

  std::shared_ptr<CrowdFundElement> responseElement() const;
  // One goods right from the whole answer, with its delivery address and contact.
  virtual std::shared_ptr<CrowdFundElement> parseElementWithDict(const kit::Value& answer) const;

  std::string orderId;
  std::string elementId;
  std::string projectCode;
};

class KTCrowdFundBonusDetailRequest : public KTCrowdFundElementDetailRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/account/get_cfproject_bonus_info/"};
  }
  std::shared_ptr<CrowdFundElement> parseElementWithDict(const kit::Value& answer) const override;
};

class KTCrowdFundTransactionDetailRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/account/get_cfproject_trans_info/"};
  }
  std::optional<RequestParams> requestParams() const override;

  std::shared_ptr<OrderModel> responseOrder() const;
  std::shared_ptr<OrderModel> parseOrderWithDict(const kit::Value& answer) const;

  std::string orderId;
};

// --- Template members ------------------------------------------------------------------------------

template <class Model>
std::optional<typename KTCrowdFundListOf<Model>::ModelList> KTCrowdFundListOf<Model>::parseDataArrayWithData(
    const kit::Value& data) const {
  if (!data.is_object()) return std::nullopt;
  auto list = data.find(listKey());
  if (list == data.end() || !list->is_array() || list->empty()) return std::nullopt;
  ModelList models;
  for (const auto& element : *list) {
    if (auto model = parseDataWithDict(element)) models.push_back(std::move(model));
  }
  return models;
}

}  // namespace kestrova
