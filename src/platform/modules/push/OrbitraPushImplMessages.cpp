// The implementation's timer-message operations: the last check before a body is built and sent.
#include "platform/modules/push/OrbitraPushImpl.h"
#include "platform/modules/push/OrbitraPushUtility.h"

namespace orbitra {

// Sends to every device. The empty target only fills the argument. The true flag makes
// _pushMessage build the body without a target, and it gives a trigger with neither date nor
// crontab the default "time" = "1".
void OrbitraPushImpl::pushMessage(const std::optional<OrbitraPushMessage>& message,
                                  const std::optional<OrbitraTimeTrigger>& trigger) {
  sharedInstance()->_pushMessage(PushTarget{}, message, trigger, true);
}

// The targeted form passes false. The target's kind and ids go into the parameters, and no default
// time is added.
void OrbitraPushImpl::pushMessage(const PushTarget& target, const std::optional<OrbitraPushMessage>& message,
                                  const std::optional<OrbitraTimeTrigger>& trigger) {
  sharedInstance()->_pushMessage(target, message, trigger, false);
}

void OrbitraPushImpl::listMessage(const std::optional<OrbitraQuery>& query) {
  sharedInstance()->_listMessage(query);
}

void OrbitraPushImpl::fetchMessage(const std::string& timerId) { sharedInstance()->_fetchMessage(timerId); }

void OrbitraPushImpl::replaceMessage(const std::string& timerId, const PushTarget& target,
                                     const std::optional<OrbitraTimeTrigger>& trigger,
                                     const std::optional<OrbitraPushMessage>& message) {
  sharedInstance()->_replaceMessage(timerId, target, trigger, message);
}

void OrbitraPushImpl::removeMessage(const std::string& timerId) { sharedInstance()->_removeMessage(timerId); }

void OrbitraPushImpl::_pushMessage(const PushTarget& target, const std::optional<OrbitraPushMessage>& message,
                                   const std::optional<OrbitraTimeTrigger>& trigger, bool toEveryDevice) {
  // A missing message ends the call with only a debug line. Nothing is sent and the caller gets no
  // error.
  if (!message) {
    VPUSH_DEBUG("message is empty");
    return;
  }
  // toEveryDevice picks the builder overload, so the target argument is read only on the false
  // branch.
  const kit::Value body = toEveryDevice
                              ? OrbitraPushMessageBodies::createPushMessage(*message, trigger)
                              : OrbitraPushMessageBodies::createPushMessage(*message, target, trigger);
  // Each body is dumped as compact JSON (indent -1), with invalid UTF-8 replaced instead of
  // throwing. It is then handed to startSendMessage under an operation name that matches its
  // builder.
  startSendMessage("push_msg", body.dump(-1, ' ', false, kit::Value::error_handler_t::replace));
}

void OrbitraPushImpl::_listMessage(const std::optional<OrbitraQuery>& query) {
  if (!query) {
    VPUSH_DEBUG("query is empty");
    return;
  }
  // The query's value is passed on as it is; the builder keeps it only when it is a non-empty
  // object, else the list goes unfiltered.
  const kit::Value body = OrbitraPushMessageBodies::createListMessage(query->getQuery());
  startSendMessage("list_msg", body.dump(-1, ' ', false, kit::Value::error_handler_t::replace));
}

void OrbitraPushImpl::_fetchMessage(const std::string& timerId) {
  // An empty timer id sends nothing; the request would have no timer to describe.
  if (timerId.empty()) {
    VPUSH_DEBUG("query is empty");
    return;
  }
  startSendMessage("fetch_msg", OrbitraPushMessageBodies::createFetchMessage(timerId).dump(
                                    -1, ' ', false, kit::Value::error_handler_t::replace));
}

void OrbitraPushImpl::_replaceMessage(const std::string& timerId, const PushTarget& target,
                                      const std::optional<OrbitraTimeTrigger>& trigger,
                                      const std::optional<OrbitraPushMessage>& message) {
  // A replacement always carries the message's parameters, so it needs the message.
  if (timerId.empty() || !message) {
    VPUSH_DEBUG("parameter is empty");
    return;
  }
  // createModifyMessage adds no default time, so a trigger holding neither date nor crontab leaves
  // both out of the body.
  startSendMessage("modify_msg",
                   OrbitraPushMessageBodies::createModifyMessage(timerId, target, trigger, *message)
                       .dump(-1, ' ', false, kit::Value::error_handler_t::replace));
}

void OrbitraPushImpl::_removeMessage(const std::string& timerId) {
  // As with fetch, an empty id ends the call before any body is built.
  if (timerId.empty()) {
    VPUSH_DEBUG("timer id is empty");
    return;
  }
  startSendMessage("remove_msg", OrbitraPushMessageBodies::createRemoveMessage(timerId).dump(
                                     -1, ' ', false, kit::Value::error_handler_t::replace));
}

}  // namespace orbitra
