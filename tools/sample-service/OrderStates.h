#pragma once
// Fund orders on the sample service whose outcome follows the amount paid or sold, so that every
// outcome the app shows can be reached by typing an amount ("amount" is whole fen as sent):
//
//   111 yuan   the pay or sell request is refused (code 1, "银行卡余额不足")
//   222 yuan   the order stays in processing (60035) for good
//   333 yuan   the order's state answers a failure (52011, "订单处理失败，请联系客服")
//   666 yuan   the order answers 60035 twice, then succeeds
//   any other  the order succeeds at the first state query
//
// Each accepted order gets an id of its own ("F<fen>-<n>"); the state query counts per order.

#include "sample-service/SampleService.h"

namespace sampleservice {

void installOrderStates(SampleService& service);

}  // namespace sampleservice
