/*
 * Registers fake pay, sell and order-state routes that share one Orders record. Pay and sell posts
 * build an order id from the posted amount, and each state query reads that amount back out of the
 * id to pick its answer, counting queries per id.
 */
#include "sample-service/OrderStates.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace sampleservice {

namespace {

constexpr const char* kPayPath = "/_u/app/cashdesk/pay";
constexpr const char* kSellPath = "/_u/app/withdraw/hx";
constexpr const char* kStatePath = "/app/0/query_trans_state/0";

struct Orders {
  std::mutex mutex;
  int next = 1;
  std::map<std::string, int> asked;  // order id → state queries so far
};

// The value of a form or query field, as sent (digits need no decoding).
std::string field(const std::string& text, const std::string& name) {
  // Looks for an exact "name=" prefix in each &-separated pair, so "amounts=5" does not match
  // "amount"; an absent field gives an empty string.
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string::npos) end = text.size();
    const std::string pair = text.substr(start, end - start);
    if (pair.compare(0, name.size() + 1, name + "=") == 0) return pair.substr(name.size() + 1);
    start = end + 1;
  }
  return {};
}

Answer order(const std::shared_ptr<Orders>& orders, const RecordedRequest& request) {
  const std::string fen = field(request.body, "amount");
  // Refused before taking the lock, so a refused order uses no number.
  if (fen == "11100") return Answer::json(R"({"ret":"1","ret_msg":"银行卡余额不足"})");
  std::lock_guard lock(orders->mutex);
  // For example, an amount of 50000 with next at 3 gives "F50000-3"; the counter moves under the
  // lock, so concurrent orders get distinct ids.
  const std::string id = "F" + fen + "-" + std::to_string(orders->next++);
  return Answer::json(R"({"ret":"0","ret_msg":"","ret_info":{"order_id":")" + id + R"("}})");
}

Answer state(const std::shared_ptr<Orders>& orders, const RecordedRequest& request) {
  const std::string id = field(request.query, "order_id");
  int asked = 0;
  {
    std::lock_guard lock(orders->mutex);
    // A new id starts at 0 here, so its first query counts as 1.
    asked = ++orders->asked[id];
  }
  // Takes the text between the leading character and the first '-', so "F66600-2" gives "66600".
  const std::string fen = id.size() > 1 ? id.substr(1, id.find('-') - 1) : std::string();
  const bool sell = field(request.query, "service_type") == "2";
  // For 66600, queries 1 and 2 answer processing and query 3 succeeds.
  if (fen == "22200" || (fen == "66600" && asked <= 2)) {
    return Answer::json(R"({"ret":"60035","ret_msg":"订单处理中"})");
  }
  if (fen == "33300") return Answer::json(R"({"ret":"52011","ret_msg":"订单处理失败，请联系客服"})");
  if (sell) {
    return Answer::json(
        R"({"ret":"0","ret_msg":"","confirm_time":"2015-03-06 24:00前","display_income_time":"","pay_time":"2015-03-05 14:27"})");
  }
  return Answer::json(
      R"({"ret":"0","ret_msg":"","confirm_time":"2015-03-06","display_income_time":"2015-03-07","pay_time":"2015-03-05 14:27"})");
}

}  // namespace

void installOrderStates(SampleService& service) {
  // All three routes capture this one record, so ids and query counts persist for as long as the
  // routes do.
  auto orders = std::make_shared<Orders>();
  service.on("POST", kPayPath, [orders](const RecordedRequest& r) { return order(orders, r); });
  service.on("POST", kSellPath, [orders](const RecordedRequest& r) { return order(orders, r); });
  service.on("GET", kStatePath, [orders](const RecordedRequest& r) { return state(orders, r); });
}

}  // namespace sampleservice
