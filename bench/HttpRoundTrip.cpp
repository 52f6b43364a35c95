// A GET round trip through HttpClient against the same GET with raw libcurl, both to the sample
// service on loopback. Both reuse their transfer handle; the service closes every connection after
// its answer, so both pay one fresh connection per request. Prints the ratio of the medians.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "kit/net/HttpRequest.h"
#include "sample-service/SampleService.h"

namespace {

sampleservice::SampleService* service = nullptr;

std::string benchURL() { return service->httpBase() + "/app/user/get_account_info/"; }

void BM_HttpClientGet(benchmark::State& state) {
  const std::string url = benchURL();
  for (auto _ : state) {
    auto request = kit::HttpRequest::make(url);
    request->startSynchronous();
    if (request->responseStatusCode() != 200) {
      state.SkipWithError("HttpClient: no 200 answer");
      break;
    }
    benchmark::DoNotOptimize(request->responseData().data());
  }
}

size_t append(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

void BM_RawCurlGet(benchmark::State& state) {
  const std::string url = benchURL();
  std::string body;
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, append);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  for (auto _ : state) {
    body.clear();
    long status = 0;
    if (curl_easy_perform(easy) != CURLE_OK ||
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
      state.SkipWithError("libcurl: no 200 answer");
      break;
    }
    benchmark::DoNotOptimize(body.data());
  }
  curl_easy_cleanup(easy);
}

BENCHMARK(BM_HttpClientGet)->Repetitions(30)->MinTime(0.2)->UseRealTime();
BENCHMARK(BM_RawCurlGet)->Repetitions(30)->MinTime(0.2)->UseRealTime();

// Shows every run as usual and keeps the median real time of each benchmark.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
  sampleservice::SampleService sample;
  sample.on("GET", "/app/user/get_account_info/",
            sampleservice::Answer::json(R"({"ret":"0","ret_msg":"","display_name":"bench","risk_type":"2",)"
                                        R"("open_flag_list":[{"item_id":"1001","open_flag":"1"}]})"));
  if (!sample.start()) {
    std::fprintf(stderr, "bench_http: %s\n", sample.lastError().c_str());
    return 1;
  }
  service = &sample;

  // Alternate many short repetitions of the two, so that drift of the machine hits both alike.
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.push_back(interleave.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  auto client = reporter.medians.find("BM_HttpClientGet");
  auto raw = reporter.medians.find("BM_RawCurlGet");
  if (client != reporter.medians.end() && raw != reporter.medians.end() && raw->second > 0) {
    std::printf(
        "median GET round trip: HttpClient %.1f us, raw libcurl %.1f us, ratio %.3f (target <= 1.15)\n",
        client->second / 1000.0, raw->second / 1000.0, client->second / raw->second);
  }
  sample.stop();
  return 0;
}
