/*
 * Lists platform users. findUser goes through one shared instance, checks that the call can be
 * made, serializes the criteria into a "list" body and sends it on a global queue. The reply is
 * parsed into user details, then the result or failure is delivered on the main queue through the
 * task runner. Each of these steps is skipped once the handle is cancelled.
 */
#include "platform/modules/users/OrbitraUser.h"

#include <cmath>
#include <mutex>

#include "kit/dispatch/Dispatch.h"
#include "platform/utilities/CommonUtilitits.h"
#include "platform/utilities/JSONValue.h"

namespace orbitra {

namespace {

std::int64_t nowSeconds() {
  // Rounded down to whole seconds for the behavior record.
  return static_cast<std::int64_t>(std::floor(kit::clock().timeIntervalSince1970()));
}

// When textValue has nothing, the field is the empty string.
std::string text(const kit::Value& object, const char* key) { return textValue(object, key).value_or(""); }

}  // namespace

OrbitraUser::OrbitraUser() : mQueuedTaskHelper(QueuedAsyncTaskHelper::make()) { accounType_ = kUser; }

std::shared_ptr<OrbitraUser> OrbitraUser::newInstance() {
  static std::mutex mutex;
  static std::shared_ptr<OrbitraUser> shared;
  std::lock_guard<std::mutex> guard(mutex);
  // Made on the first call under the mutex; every later call gets the same instance.
  if (!shared) shared = std::make_shared<OrbitraUser>();
  return shared;
}

std::shared_ptr<OrbitraRequestHandle> OrbitraUser::findUser(const std::optional<OrbitraQuery>& criteria,
                                                            OrbitraUserListListener resultListener,
                                                            OrbitraFailureListener failureListener) {
  return newInstance()->findUserWithCriteria(criteria, std::move(resultListener), std::move(failureListener));
}

kit::Value OrbitraUser::buildListBody(const std::optional<OrbitraQuery>& criteria) {
  kit::Value body = {{"method", "list"}};
  // Without criteria the body is just {"method":"list"}; with them, "criteria" holds getQuery()'s
  // object.
  if (criteria) body["criteria"] = criteria->getQuery();
  return body;
}

OrbitraListUserResponse OrbitraListUserResponse::fromReply(const RestOutcome& outcome) {
  OrbitraListUserResponse response;
  response.errorCode = outcome.errorCode;
  response.errorMessage = outcome.errorMessage;
  // The error code and message are kept on every path; a failed outcome has no users.
  if (!outcome.succeeded()) return response;
  const auto params = outcome.reply->find("response_params");
  if (params == outcome.reply->end() || !params->is_object()) return response;
  const auto users = params->find("users");
  if (users == params->end() || !users->is_array()) return response;
  for (const auto& entry : *users) {
    // Non-object entries are skipped; missing fields in an entry become empty strings.
    if (!entry.is_object()) continue;
    OrbitraUserDetail detail;
    detail.setAccountName(text(entry, "username"));
    detail.setAccountId(text(entry, "user_id"));
    detail.birthday = text(entry, "birthday");
    detail.city = text(entry, "city");
    detail.province = text(entry, "province");
    detail.sex = text(entry, "sex");
    detail.headUrl = text(entry, "headurl");
    response.users.push_back(std::move(detail));
  }
  // Counts only: the entries hold people's details.
  ORBITRA_DEBUG("get list user response: " + std::to_string(response.users.size()) + " users");
  return response;
}

std::shared_ptr<OrbitraRequestHandle> OrbitraUser::findUserWithCriteria(
    const std::optional<OrbitraQuery>& criteria, OrbitraUserListListener resultListener,
    OrbitraFailureListener failureListener) {
  auto handle = std::make_shared<OrbitraRequestHandle>();
  if (const auto problem = PlatformRestCall::precheck()) {
    // A failed precheck is reported synchronously, before this returns, and no request is sent.
    if (failureListener) failureListener(problem->first, problem->second);
    return handle;
  }
  // The conditions are read now: the caller may change the query as soon as this returns.
  const kit::Value conditions = criteria ? criteria->getQuery() : kit::Value();
  // Written compactly, with bad text bytes replaced rather than failing the dump.
  const std::string body = buildListBody(criteria).dump(-1, ' ', false, kit::Value::error_handler_t::replace);
  ORBITRA_DEBUG(
      " create list user request: " + std::to_string(conditions.is_object() ? conditions.size() : 0) +
      " conditions, " + std::to_string(body.size()) + " bytes");
  ApiBehavior record;
  record.actionName = kListAction;
  record.timestamp = nowSeconds();
  record.requestParam = conditions.dump(-1, ' ', false, kit::Value::error_handler_t::replace);

  // Copied so the closure keeps the runner alive until the result is delivered.
  auto runner = mQueuedTaskHelper;
  kit::globalQueue().async([handle, runner, body, record, resultListener = std::move(resultListener),
                            failureListener = std::move(failureListener)] {
    // Cancellation is checked before sending, after the reply and again on the main queue, so a
    // handle cancelled before any of these checks gets no callback.
    if (handle->isCancelled()) return;
    const RestOutcome outcome = PlatformRestCall::send("user", body, record, *handle);
    if (outcome.cancelled || handle->isCancelled()) return;
    auto response = std::make_shared<OrbitraListUserResponse>(OrbitraListUserResponse::fromReply(outcome));
    runner->executeOnOriginalThread([handle, response, resultListener, failureListener] {
      if (handle->isCancelled()) return;
      // A non-zero error code goes to the failure listener; otherwise the users, possibly none, go
      // to the result listener.
      if (response->errorCode != 0) {
        if (failureListener) failureListener(response->errorCode, response->errorMessage);
      } else if (resultListener) {
        resultListener(response->users);
      }
    });
  });
  return handle;
}

}  // namespace orbitra
