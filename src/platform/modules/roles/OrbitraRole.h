#pragma once
// A role: a named group of users and roles that access lists can grant rights to. It creates,
// deletes, updates and describes itself through the platform REST path "role"; each operation runs
// on the global queue and answers through listeners on the creator's queue (the main queue).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/modules/rest/PlatformRestCall.h"
#include "platform/modules/tasks/QueuedAsyncTaskHelper.h"
#include "platform/modules/users/OrbitraUser.h"
#include "platform/utilities/OrbitraObject.h"

namespace orbitra {

class OrbitraRole;

struct OrbitraRoleOperationResponse {
  std::int32_t errorCode = 0;
  std::string errorMessage;
};

struct OrbitraFetchRoleResponse {
  OrbitraRoleOperationResponse result;
  std::shared_ptr<OrbitraRole> role;
};

using OrbitraRoleResultListener = std::function<void(const std::string& roleId)>;
using OrbitraRoleUpdateListener = std::function<void()>;
using OrbitraRoleDescribeListener = std::function<void(const OrbitraFetchRoleResponse& response)>;

class OrbitraRole : public OrbitraAccount {
 public:
  static constexpr const char* kCreateAction = "010801";
  static constexpr const char* kDeleteAction = "010802";
  static constexpr const char* kUpdateAction = "010803";
  static constexpr const char* kDescribeAction = "010805";

  // Kind 1, no name, an empty access list, no members.
  OrbitraRole();
  explicit OrbitraRole(std::string name);
  OrbitraRole(std::string name, OrbitraACL acl);

  // The id and the name are one text: setting either sets both.
  void setAccountId(std::string id) override;
  void setAccountName(std::string name) override;

  // "user:<id>" / "role:<name>"; an empty id or name adds nothing; a member added twice is listed twice.
  void addUserId(const std::string& userId);
  void addRole(const std::string& roleName);
  const std::vector<std::string>& getMembers() const { return users_; }

  // No key or no network: the failure listener at once, on the calling thread. Otherwise the
  // request runs on the global queue and one listener is called on the main queue, unless the
  // returned handle was cancelled first.
  std::shared_ptr<OrbitraRequestHandle> create(OrbitraRoleResultListener resultListener,
                                               OrbitraFailureListener failureListener);
  std::shared_ptr<OrbitraRequestHandle> remove(OrbitraRoleResultListener resultListener,
                                               OrbitraFailureListener failureListener);
  std::shared_ptr<OrbitraRequestHandle> update(OrbitraRoleUpdateListener updateListener,
                                               OrbitraFailureListener failureListener);
  std::shared_ptr<OrbitraRequestHandle> describe(OrbitraRoleDescribeListener describeListener,
                                                 OrbitraFailureListener failureListener);

  // Request bodies: "create" (role_id, child, _acl), "remove" (role_id), "modify" (role_id,
  // set_child, _acl), "describe" (role_id); role_id without an id and _acl without entries are left out.
  kit::Value buildCreateBody() const;
  kit::Value buildDeleteBody() const;
  kit::Value buildUpdateBody() const;
  kit::Value buildDescribeBody() const;
  // The role of a describe reply's "response_params".
  static OrbitraFetchRoleResponse readDescribeReply(const RestOutcome& outcome);

 private:
  std::shared_ptr<OrbitraRequestHandle> start(const char* action, const kit::Value& body,
                                              const OrbitraFailureListener& failureListener,
                                              std::function<void(const RestOutcome&)> onReply);
  kit::Value baseBody(const char* method) const;

  std::vector<std::string> users_;
  std::shared_ptr<QueuedAsyncTaskHelper> mQueuedTaskHelper;
};

}  // namespace orbitra
