#pragma once
// A platform user: an account of kind 0 with the outside platform it logged in through and that
// platform's access token. It also lists the platform's users by criteria: one JSON request to the
// REST path "user" on the global queue, answered through listeners on the creator's queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/modules/rest/PlatformRestCall.h"
#include "platform/modules/tasks/QueuedAsyncTaskHelper.h"
#include "platform/modules/users/OrbitraQuery.h"
#include "platform/utilities/OrbitraObject.h"

namespace orbitra {

class OrbitraUserDetail;

using OrbitraFailureListener = std::function<void(std::int32_t code, const std::string& message)>;
using OrbitraUserListListener = std::function<void(const std::vector<OrbitraUserDetail>& users)>;

class OrbitraUser : public OrbitraAccount {
 public:
  static constexpr const char* kListAction = "010806";

  // Kind 0; listener calls go to the main queue.
  OrbitraUser();

  // The shared user, made on first use.
  static std::shared_ptr<OrbitraUser> newInstance();
  static std::shared_ptr<OrbitraRequestHandle> findUser(const std::optional<OrbitraQuery>& criteria,
                                                        OrbitraUserListListener resultListener,
                                                        OrbitraFailureListener failureListener);
  // Lists the users matching the criteria's conditions (its sort, limit and skip are not sent).
  // No key or no network: the failure listener at once, on the calling thread.
  std::shared_ptr<OrbitraRequestHandle> findUserWithCriteria(const std::optional<OrbitraQuery>& criteria,
                                                             OrbitraUserListListener resultListener,
                                                             OrbitraFailureListener failureListener);

  // {"method": "list", "criteria": <conditions>}; "method" alone without criteria.
  static kit::Value buildListBody(const std::optional<OrbitraQuery>& criteria);

  std::string platform;
  std::string accessToken;
  // Seconds since 1970 when the token expires.
  std::optional<double> experidDate;

 protected:
  std::shared_ptr<QueuedAsyncTaskHelper> mQueuedTaskHelper;
};

class OrbitraUserDetail : public OrbitraUser {
 public:
  std::string birthday;
  std::string city;
  std::string province;
  std::string sex;
  std::string headUrl;
};

struct OrbitraListUserResponse {
  std::int32_t errorCode = 0;
  std::string errorMessage;
  std::vector<OrbitraUserDetail> users;

  // The users of a successful reply, in reply order.
  static OrbitraListUserResponse fromReply(const RestOutcome& outcome);
};

}  // namespace orbitra
