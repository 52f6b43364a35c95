#pragma once
// The catalogue and the app's static content. From the API: the page of products, the yield
// table of all products (cached in the user-defaults store), one product's detail and its yield
// history. From the resource address: the configuration files (share texts, update offer,
// notices, launch image, help centre, insurance introductions), which carry no "ret".

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/AnswerReading.h"
#include "api/ContentRecords.h"
#include "api/KestrovaRequest.h"
#include "api/ProductRecords.h"

namespace kestrova {

// Compares two version texts by their numeric dot-separated parts ("1.10" is newer than "1.9";
// a missing part counts as 0): negative, 0 or positive.
int compareVersionStrings(std::string_view a, std::string_view b);

// The reads of this file serve no account: products, yields and the configuration files stay
// valid whoever logs in or out.
class KestrovaProductListRequest : public KestrovaRequest {
 public:
  bool requestServesNoAccount() const override { return true; }
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/mall/get_all_item"};
  }
  std::optional<RequestParams> requestParams() const override;

  // The page's products, sold-out ones last (each group in answer order).
  std::optional<std::vector<std::shared_ptr<ProductItem>>> productListArray() const;
  // Product id → product; a sold-out product wins over an unsold one with the same id.
  std::optional<std::map<std::string, std::shared_ptr<ProductItem>>> productListDic() const;
  // The total number of products ("sql_found_rows").
  int32_t totalCount() const;

  // One product of the list answer, its yields from `rateDic`.
  std::shared_ptr<ProductItem> getProductItem(const kit::Value& element) const;

  int32_t pageNum = kNotGiven;
  int32_t countPerPage = kNotGiven;
  RateDictionary rateDic;
};

class KestrovaRateRequest : public KestrovaRequest {
 public:
  bool requestServesNoAccount() const override { return true; }
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/0/mall/0/get_yield/0"};
  }
  std::optional<RequestParams> requestParams() const override;

  // Each read with a successful answer also stores it under "rate_item_request_cache".
  std::optional<RateDictionary> rateDictionary() const;

  static std::optional<RateDictionary> getRateDicFromCache();
  // The yields of each element of "ret_info"; the walk ends at the first element it cannot read.
  static RateDictionary parseRateListWithData(const kit::Value& data);
  // A yield text: not text, empty, "--" or below `accuracy` give the no-value mark.
  static double getRateFromString(const std::optional<kit::Value>& value, double accuracy);
};

class KestrovaProductDetailRequest : public KestrovaRequest {
 public:
  bool requestServesNoAccount() const override { return true; }
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/mall/get_item_info"};
  }
  std::optional<RequestParams> requestParams() const override;

  // Completes `item` in place with the answer's product and answers it. Without a product in the
  // answer, `item` is left as it was and the result is none.
  std::shared_ptr<ProductItem> productItem() const;
  std::shared_ptr<ProductItem> getProductItem(const kit::Value& detail) const;
  // A fixed sample product.
  static std::shared_ptr<ProductItem> getTestItem();

  std::shared_ptr<ProductItem> item;
  RateDictionary rateDic;
};

class KestrovaHistoryYieldRequest : public KestrovaRequest {
 public:
  bool requestServesNoAccount() const override { return true; }
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/0/mall/0/get_history_yield/0"};
  }
  std::optional<RequestParams> requestParams() const override;

  std::optional<std::vector<std::shared_ptr<RateItem>>> resultArray() const;
  std::optional<RateDictionary> resultDic() const;
  int32_t totalCount() const;

  static std::vector<std::shared_ptr<RateItem>> parseHistoryYieldListWithData(const kit::Value& data);
  static RateDictionary parseHistoryYieldDicWithData(const kit::Value& data);
  static std::shared_ptr<RateItem> getRateItem(const kit::Value& element);
  // A yield text: not text, empty, "--" or below `accuracy` give 0.
  static double getRateFromString(const std::optional<kit::Value>& value, double accuracy);

  std::string itemID;
  int32_t pageNum = kNotGiven;
  int32_t countPerPage = kNotGiven;
};

// The configuration files (each a GET of a resource file in its endpoint): no parameters, no ticket.
class KestrovaConfigFileRequest : public KestrovaRequest {
 public:
  bool requestServesNoAccount() const override { return true; }
  std::optional<RequestParams> requestParams() const override { return std::nullopt; }
};

class KestrovaShareContentRequest : public KestrovaConfigFileRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::resourceFile, "/content.cfg", Encoding::utf8};
  }

  // The share text of the product `itemId`.
  std::optional<std::string> shareContent() const;

  std::string itemId;
};

class KestrovaUpdateRequest : public KestrovaConfigFileRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::resourceFile, "/ios/update.cfg"};
  }

  std::shared_ptr<UpdateItem> item() const;
};

class KestrovaNoticeCenterRequest : public KestrovaConfigFileRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::resourceFile, "/noticecenter_version.cfg", Encoding::utf8};
  }

  // The notices meant for this app version (min_version ≤ version ≤ max_version, numerically;
  // a missing bound does not limit).
  std::optional<std::vector<std::shared_ptr<NoticeItem>>> noticeArray() const;
  // "date time", or "date" alone, or none.
  static std::optional<std::string> dateString(const kit::Value& element);
};

class KestrovaLaunchImageRequest : public KestrovaConfigFileRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::resourceFile, "/launch_ios.cfg"};
  }

  std::shared_ptr<LaunchImageItem> item() const;

  // The main screen's height in points: the tall image from 568 up.
  double screenHeight = 568;
};

class KestrovaHelpInfoRequest : public KestrovaConfigFileRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::resourceFile, "/helpcenter.cfg", Encoding::utf8};
  }

  std::optional<std::vector<std::shared_ptr<HelpItem>>> helpInfoArray() const;
};

class KTInsuranceIntroRequest : public KestrovaConfigFileRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::resourceFile, "/insurance_intro.cfg", Encoding::utf8};
  }

  std::shared_ptr<InsuranceIntroItem> introItem() const;

  std::string itemId;
};

}  // namespace kestrova
