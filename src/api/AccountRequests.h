#pragma once
// The account and identity requests: account info and asset summary (both cached in the
// user-defaults store), sign-up status, real-name data, opening the account, buy constraints, the
// risk score, and the ID-card photos (an asynchronous multipart upload per side, then the
// submission of both image ids). Every request sends "from" with the app's short version.

#include <memory>
#include <optional>
#include <string>

#include "api/AccountRecords.h"
#include "api/KestrovaRequest.h"
#include "api/ProductRecords.h"
#include "kit/foundation/Bytes.h"

namespace kestrova {

class KestrovaAccountInfoRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/user/get_account_info/"};
  }
  std::optional<RequestParams> requestParams() const override;

  // Each read with a successful answer also stores it under "account_info_request_cache", for the
  // account of the request's session (see kAccountCacheUidKey).
  std::shared_ptr<AccountInfoModel> accountInfoItem() const;
  // The model rebuilt from the cache of the account logged in now; a fresh model when there is
  // none (never none).
  static std::shared_ptr<AccountInfoModel> getAccountInfoItemFromCache();
};

class KestrovaAccountAssetRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/0/account/0/get_asset_info/0"};
  }
  std::optional<RequestParams> requestParams() const override;

  // Each read with a successful answer also stores it under "account_asset_request_cache", for the
  // account of the request's session.
  std::shared_ptr<AccountAssetModel> accountAssetModel() const;

  // An amount text: missing, not text, empty or "--" give the no-value mark.
  static double getDoubleFromString(const std::optional<kit::Value>& value);
  // The summary read from an answer (none reads as an empty answer); the holdings take their
  // yields from the cached yield table.
  static std::shared_ptr<AccountAssetModel> getAccountAssetFromDic(
      const std::optional<kit::Value>& dictionary);
  // The summary from the cache of the account logged in now (as an empty answer when there is none).
  static std::shared_ptr<AccountAssetModel> getAccountAssetModelFromCache();

  RateDictionary rateDic;  // kept for the caller, not read
};

class KestrovaUserAuthenticateRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/0/user/0/get_user_auth_status/0"};
  }
  std::optional<RequestParams> requestParams() const override;

  // YES when the answer's sign_status reads 2.
  bool hasFenzoAuthenticate() const;
};

class KestrovaGetIdentifyStatusRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/0/auth/0/get_cert_status/0"};
  }
  std::optional<RequestParams> requestParams() const override;

  // auth_status; -1 without a successful answer.
  int64_t authStatus() const;
};

class KTAccountConstraintRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/user/query_constraints"};
  }
  std::optional<RequestParams> requestParams() const override;

  std::shared_ptr<AccountConstraintModel> accountConstraint() const;
  static std::shared_ptr<AccountConstraintModel> parseAccountConstraintWithDict(const kit::Value& dictionary);

  std::string itemId;
};

class KestrovaUserCompleteInfoRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::GET, Host::api, "/app/0/user/0/info_repair/0"};
  }
  std::optional<RequestParams> requestParams() const override;

  std::shared_ptr<UserCompleteInfoItem> completeInfoItem() const;
};

class KestrovaOpenAccountRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::POST, Host::api, "/_u/app/user/info_repair"};
  }
  std::optional<RequestParams> requestParams() const override;
  bool requestSecretMethod() const override { return true; }

  std::string token;
  std::string trueName;
  std::string identfyCode;
  std::string key;
  std::string payPwd;
  std::string confirmPayPwd;
  std::string questionHeader;
  std::string questionFooter;
  std::string answer;
  std::string securityIndex;
  std::string noiseValues;
};

class KestrovaUpdateRiskRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::POST, Host::api, "/_u/app/user/update_risk_level", Encoding::utf8};
  }
  std::optional<RequestParams> requestParams() const override;
  bool requestSecretMethod() const override { return true; }

  std::string score;
};

class KestrovaUploadRequest;

class KestrovaUploadRequestDelegate {
 public:
  virtual ~KestrovaUploadRequestDelegate() = default;
  // The upload has ended, successfully or not (read resultCode, successUpload, imageId).
  virtual void returnByKestrovaUploadRequest(KestrovaUploadRequest& request) = 0;
};

// Receives the fraction of the photo sent so far, 0 to 1, on the main thread.
class UploadProgressReceiver {
 public:
  virtual ~UploadProgressReceiver() = default;
  virtual void setProgress(float fraction) = 0;
};

// One ID-card photo. Create it with std::make_shared and keep it until the delegate is called:
// the exchange holds no reference to it, and a request gone away calls nobody.
class KestrovaUploadRequest : public KestrovaRequest,
                              public std::enable_shared_from_this<KestrovaUploadRequest> {
 public:
  ~KestrovaUploadRequest() override;

  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::POST, Host::api, "/_u/app/auth/id_img_upload"};
  }
  std::optional<RequestParams> requestParams() const override;
  bool requestParamsData() const override { return true; }

  // Starts the upload and returns at once. The delegate is called once on the main thread when the
  // exchange ends; without network (code 900000, nothing sent) on the next turn of the main loop.
  void sendHttpRequest() override;
  // Stops a running upload; no delegate call follows.
  void cancel();

  bool successUpload() const;
  std::optional<std::string> imageId() const;

  kit::Bytes imageData;
  std::string cardFace;  // "1" front, "2" back; only carried back to the delegate
  std::weak_ptr<KestrovaUploadRequestDelegate> delegate;
  std::weak_ptr<UploadProgressReceiver> progressDelegate;

 private:
  void finished(kit::HttpRequest& request);
};

class KestrovaUploadSuccessRequest : public KestrovaRequest {
 public:
  std::optional<Endpoint> endpoint() const override {
    return Endpoint{HttpMethod::POST, Host::api, "/_u/app/auth/id_auth_apply"};
  }
  std::optional<RequestParams> requestParams() const override;

  std::string front_img_id;
  std::string back_img_id;
};

}  // namespace kestrova
