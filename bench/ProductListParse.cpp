// The product-list answer with 1,000 products: parsed into product records, against the JSON
// parse of the same text alone. The ratio of the two is the parsers' overhead.
#include <benchmark/benchmark.h>

#include <string>

#include "api/JSONExtensions.h"
#include "api/ProductRequests.h"

namespace {

// Builds the answer text once, on the first call, and hands out a reference to it, so both
// benchmarks parse exactly the same bytes and the cost of building it stays outside their timed
// loops.
const std::string& productListAnswer() {
  static const std::string text = [] {
    kit::Value list = kit::Value::array();
    // Ids run from 100000 to 100999, and i varies the fields: every seventh summary is null, every
    // fifth rate is a number rather than text, every tenth product is sold out and odd rows get a
    // "--" duration. For example, i = 35 gives a null summary, the number 4.35, item_type "1" and
    // duration "--".
    for (int i = 0; i < 1000; ++i) {
      const std::string id = std::to_string(100000 + i);
      list.push_back({
          {"item_id", id},
          {"item_name", "稳健收益 " + id},
          {"summary", i % 7 == 0 ? kit::Value() : kit::Value("灵活申购，T+1 到账")},
          {"item_type", i % 3 == 0 ? "3" : "1"},
          {"item_sub_code", "0"},
          {"item_unit", "1"},
          {"sold_out_flag", i % 10 == 0 ? "1" : "0"},
          {"e_annualized_rate_of_return", i % 5 == 0 ? kit::Value(4.35) : kit::Value("4.35")},
          {"company_name", "瓦诺基金管理有限公司"},
          {"fund_name", "瓦诺货币A"},
          {"item_code", "00" + id},
          {"min_purchase_amount", "1000"},
          {"item_duration", i % 2 ? "--" : "90"},
      });
    }
    return kit::Value{{"ret", "0"}, {"ret_msg", ""}, {"sql_found_rows", "1000"}, {"ret_info", list}}.dump();
  }();
  return text;
}

// Only even i gets an entry, so 500 of the 1000 product ids (100000, 100002, …) have a rate in the
// table and the other 500 have none.
kestrova::RateDictionary rateTable() {
  kestrova::RateDictionary rates;
  for (int i = 0; i < 1000; i += 2) {
    auto rate = std::make_shared<kestrova::RateItem>();
    rate->itemRateSevenDays = 4.1;
    rate->itemRateTenThousands = 1.2;
    rates[std::to_string(100000 + i)] = rate;
  }
  return rates;
}

void BM_JSONParseOnly(benchmark::State& state) {
  const std::string& text = productListAnswer();
  for (auto _ : state) {
    auto parsed = kit::Value::parse(text);
    benchmark::DoNotOptimize(parsed);
  }
  // Bytes processed is the iteration count times the text size, so the throughput of the two
  // benchmarks can be compared directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JSONParseOnly)->Unit(benchmark::kMicrosecond);

void BM_ProductListParse(benchmark::State& state) {
  const std::string& text = productListAnswer();
  kestrova::KestrovaProductListRequest request;
  // The rate table and the result code are set once, outside the loop; each iteration only
  // replaces the result dictionary and reads the products back.
  request.rateDic = rateTable();
  request.setResultCode(0);
  for (auto _ : state) {
    request.setResultDictionary(kestrova::objectFromJSONString(text));
    auto products = request.productListArray();
    // Any count other than 1000, or no array at all, marks the benchmark as failed with an error.
    if (!products || products->size() != 1000) state.SkipWithError("wrong product count");
    benchmark::DoNotOptimize(products);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ProductListParse)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
