#pragma once
// The platform's data model: every stored thing carries an access list; an account (a user or a
// role) is a thing that can be granted access.

#include <cstdint>
#include <string>

#include "kit/foundation/Bytes.h"
#include "kit/foundation/Value.h"
#include "platform/utilities/OrbitraACL.h"

namespace orbitra {

class OrbitraObject {
 public:
  OrbitraObject() = default;
  virtual ~OrbitraObject() = default;

  OrbitraACL& acl() { return acl_; }
  const OrbitraACL& acl() const { return acl_; }
  void setAcl(OrbitraACL acl) { acl_ = std::move(acl); }

 private:
  OrbitraACL acl_;
};

class OrbitraAccount : public OrbitraObject {
 public:
  enum Kind : std::int32_t { kUser = 0, kRole = 1 };

  std::int32_t accounType() const { return accounType_; }
  void setAccounType(std::int32_t kind) { accounType_ = kind; }
  const std::string& mediaUid() const { return mediaUid_; }
  void setMediaUid(std::string uid) { mediaUid_ = std::move(uid); }
  const std::string& accountId() const { return accountId_; }
  // Virtual because a role keeps its id and name equal.
  virtual void setAccountId(std::string id) { accountId_ = std::move(id); }
  const std::string& accountName() const { return accountName_; }
  virtual void setAccountName(std::string name) { accountName_ = std::move(name); }

 protected:
  std::int32_t accounType_ = kUser;
  std::string mediaUid_;
  std::string accountId_;
  std::string accountName_;
};

class OrbitraData : public OrbitraObject {
 public:
  kit::Value& data() { return data_; }
  const kit::Value& data() const { return data_; }

 private:
  kit::Value data_ = kit::Value::object();
};

class OrbitraFile : public OrbitraObject {
 public:
  std::string fileName;
  kit::Bytes content;
  std::int32_t size = -1;
  bool isDir = false;
  std::int32_t madeTime = -1;
};

}  // namespace orbitra
