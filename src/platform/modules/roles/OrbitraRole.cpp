/*
 * Builds the JSON bodies for a role's create, remove, modify and describe requests from its id,
 * member list and access list, and sends them on the platform REST path "role". `start` runs the
 * precheck on the calling thread and turns the body into text. It then does the exchange on the
 * global queue and hops back through the role's task helper to run `onReply`. Each public
 * operation wraps `start` with a reply lambda that calls at most one of its listeners. The
 * handle's cancel flag is read before the exchange, after it, and again at delivery.
 */
#include "platform/modules/roles/OrbitraRole.h"

#include <cmath>

#include "kit/dispatch/Dispatch.h"
#include "platform/utilities/CommonUtilitits.h"
#include "platform/utilities/JSONValue.h"

namespace orbitra {

namespace {

// Whole seconds since the epoch, floored, so 12.9 s gives 12.
std::int64_t nowSeconds() {
  return static_cast<std::int64_t>(std::floor(kit::clock().timeIntervalSince1970()));
}

std::string jsonText(const kit::Value& value) {
  // Compact text (indent -1). With the replace handler, bad UTF-8 in a member is substituted
  // instead of making the dump fail.
  return value.dump(-1, ' ', false, kit::Value::error_handler_t::replace);
}

// Empty parts are kept: "a::b" gives "a", "", "b", and "" gives one empty part. A text with two
// separators therefore yields three parts.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

}  // namespace

// Every other constructor delegates here, so each role gets its own task helper and the role kind.
OrbitraRole::OrbitraRole() : mQueuedTaskHelper(QueuedAsyncTaskHelper::make()) { accounType_ = kRole; }

OrbitraRole::OrbitraRole(std::string name) : OrbitraRole() { setAccountId(std::move(name)); }

OrbitraRole::OrbitraRole(std::string name, OrbitraACL acl) : OrbitraRole(std::move(name)) {
  setAcl(std::move(acl));
}

// The name is copied before the id is moved from, so both end up with the same text.
void OrbitraRole::setAccountId(std::string id) {
  accountName_ = id;
  accountId_ = std::move(id);
}

void OrbitraRole::setAccountName(std::string name) { setAccountId(std::move(name)); }

void OrbitraRole::addUserId(const std::string& userId) {
  if (!userId.empty()) users_.push_back("user:" + userId);
}

void OrbitraRole::addRole(const std::string& roleName) {
  if (!roleName.empty()) users_.push_back("role:" + roleName);
}

kit::Value OrbitraRole::baseBody(const char* method) const {
  kit::Value body = {{"method", method}};
  if (!accountId_.empty()) body["role_id"] = accountId_;
  return body;
}

kit::Value OrbitraRole::buildCreateBody() const {
  kit::Value body = baseBody("create");
  // "child" is always sent, as an empty array when there are no members.
  body["child"] = users_;
  if (const kit::Value acl = this->acl().toJSONObject(); !acl.empty()) body["_acl"] = acl;
  return body;
}

kit::Value OrbitraRole::buildDeleteBody() const { return baseBody("remove"); }

kit::Value OrbitraRole::buildUpdateBody() const {
  kit::Value body = baseBody("modify");
  // The whole local member list is sent as "set_child", not only the members added since the last
  // request.
  body["set_child"] = users_;
  if (const kit::Value acl = this->acl().toJSONObject(); !acl.empty()) body["_acl"] = acl;
  return body;
}

kit::Value OrbitraRole::buildDescribeBody() const { return baseBody("describe"); }

OrbitraFetchRoleResponse OrbitraRole::readDescribeReply(const RestOutcome& outcome) {
  OrbitraFetchRoleResponse response;
  // Code and message are copied even on failure, so a failed outcome keeps the platform's own
  // error.
  response.result.errorCode = outcome.errorCode;
  response.result.errorMessage = outcome.errorMessage;
  // On failure the response carries the outcome's error and no role.
  if (!outcome.succeeded()) return response;
  const auto params = outcome.reply->find("response_params");
  if (params == outcome.reply->end() || !params->is_object()) {
    // A success that describes nothing cannot be handed on as a role.
    response.result.errorCode = -1;
    response.result.errorMessage = kGeneralErrorMessage;
    return response;
  }
  auto role = std::make_shared<OrbitraRole>();
  // A missing "role_id" leaves the described role with an empty id and name.
  role->setAccountId(textValue(*params, "role_id").value_or(""));
  if (const auto child = params->find("child"); child != params->end() && child->is_array()) {
    for (const auto& entry : *child) {
      if (!entry.is_string()) continue;
      // "user:42" splits into "user" and "42" and is stored again as "user:42". Entries with no
      // colon, extra colons or another prefix are skipped. "user:" adds nothing, because addUserId
      // drops the empty id.
      const auto parts = split(entry.get<std::string>(), ':');
      if (parts.size() != 2) continue;
      if (parts[0] == "user") {
        role->addUserId(parts[1]);
      } else if (parts[0] == "role") {
        role->addRole(parts[1]);
      }
    }
  }
  // Without an "_acl" object the described role keeps the empty access list from its constructor.
  if (const auto acl = params->find("_acl"); acl != params->end() && acl->is_object())
    role->setAcl(OrbitraACL(*acl));
  response.role = std::move(role);
  return response;
}

std::shared_ptr<OrbitraRequestHandle> OrbitraRole::start(const char* action, const kit::Value& body,
                                                         const OrbitraFailureListener& failureListener,
                                                         std::function<void(const RestOutcome&)> onReply) {
  auto handle = std::make_shared<OrbitraRequestHandle>();
  // On a precheck failure the failure listener runs at once. The returned handle is not cancelled,
  // but no request was made for it.
  if (const auto problem = PlatformRestCall::precheck()) {
    if (failureListener) failureListener(problem->first, problem->second);
    return handle;
  }
  // The body is taken now: the caller may change the members as soon as this returns.
  const std::string text = jsonText(body);
  // Never the body: it names the role's members.
  ORBITRA_DEBUG(std::string(" create ") + jsonText(body["method"]) +
                " role request: " + std::to_string(text.size()) + " bytes");
  ApiBehavior record;
  record.actionName = action;
  record.timestamp = nowSeconds();
  // Only the role name goes into the record, never the member list.
  record.requestParam = "role name " + accountName_;

  // The lambdas hold their own copies and never `this`, so the role may be destroyed while its
  // request is still running.
  auto runner = mQueuedTaskHelper;
  kit::globalQueue().async([handle, runner, text, record, onReply = std::move(onReply)] {
    // A cancel made before the queue reaches this task skips the exchange entirely.
    if (handle->isCancelled()) return;
    const RestOutcome outcome = PlatformRestCall::send("role", text, record, *handle);
    // After a cancel no listener runs and no error is logged here.
    if (outcome.cancelled || handle->isCancelled()) return;
    if (!outcome.succeeded()) ORBITRA_DEBUG("save role errror: " + std::to_string(outcome.errorCode));
    // The cancel flag is read again at delivery, because a cancel can land while the reply is
    // being handed back.
    runner->executeOnOriginalThread([handle, outcome, onReply] {
      if (!handle->isCancelled()) onReply(outcome);
    });
  });
  return handle;
}

std::shared_ptr<OrbitraRequestHandle> OrbitraRole::create(OrbitraRoleResultListener resultListener,
                                                          OrbitraFailureListener failureListener) {
  return start(kCreateAction, buildCreateBody(), failureListener,
               [id = accountId_, resultListener, failureListener](const RestOutcome& outcome) {
                 if (!outcome.succeeded()) {
                   if (failureListener) failureListener(outcome.errorCode, outcome.errorMessage);
                 } else if (resultListener) {
                   resultListener(id);
                 }
               });
}

std::shared_ptr<OrbitraRequestHandle> OrbitraRole::remove(OrbitraRoleResultListener resultListener,
                                                          OrbitraFailureListener failureListener) {
  // Same reply handling as create, with the remove body.
  return start(kDeleteAction, buildDeleteBody(), failureListener,
               [id = accountId_, resultListener, failureListener](const RestOutcome& outcome) {
                 if (!outcome.succeeded()) {
                   if (failureListener) failureListener(outcome.errorCode, outcome.errorMessage);
                 } else if (resultListener) {
                   resultListener(id);
                 }
               });
}

std::shared_ptr<OrbitraRequestHandle> OrbitraRole::update(OrbitraRoleUpdateListener updateListener,
                                                          OrbitraFailureListener failureListener) {
  // A successful update calls its listener without arguments.
  return start(kUpdateAction, buildUpdateBody(), failureListener,
               [updateListener, failureListener](const RestOutcome& outcome) {
                 if (!outcome.succeeded()) {
                   if (failureListener) failureListener(outcome.errorCode, outcome.errorMessage);
                 } else if (updateListener) {
                   updateListener();
                 }
               });
}

std::shared_ptr<OrbitraRequestHandle> OrbitraRole::describe(OrbitraRoleDescribeListener describeListener,
                                                            OrbitraFailureListener failureListener) {
  return start(kDescribeAction, buildDescribeBody(), failureListener,
               [describeListener, failureListener](const RestOutcome& outcome) {
                 // The error is taken from readDescribeReply, so a success without
                 // "response_params" reaches the failure listener as -1.
                 const OrbitraFetchRoleResponse response = readDescribeReply(outcome);
                 if (response.result.errorCode != 0) {
                   if (failureListener)
                     failureListener(response.result.errorCode, response.result.errorMessage);
                 } else if (describeListener) {
                   describeListener(response);
                 }
               });
}

}  // namespace orbitra
