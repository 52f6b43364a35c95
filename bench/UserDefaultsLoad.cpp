// Opening a settings store: the time should grow linearly with the size of its files, and what it
// builds should stay within the load's bound however many keys name one large value.
#include <benchmark/benchmark.h>
#include <mbedtls/sha256.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kit/foundation/UserDefaults.h"

namespace {

// A folder of its own for one benchmark's files, gone at its end.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrova-bench-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// [0,{},{},…] of about `bytes` of text: it decodes to many times its text.
std::string wideList(std::size_t bytes) {
  std::string text = "[0";
  text.reserve(bytes + 4);
  while (text.size() + 4 < bytes) text += ",{}";
  return text + "]";
}

void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The process's peak resident size so far, in MiB: run one benchmark per process to read it.
double peakMiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One key of the store's own file holding a wide list of range(0) KiB.
void BM_OpenWideListInTheFile(benchmark::State& state) {
  Scratch scratch;
  const auto path = scratch.path() / "prefs.json";
  writeText(path, "{\"k\": " + wideList(static_cast<std::size_t>(state.range(0)) * 1024) + "}");
  for (auto _ : state) {
    kit::UserDefaults defaults(path);
    benchmark::DoNotOptimize(defaults.objectForKey("k").has_value());
  }
  state.SetComplexityN(state.range(0));
  state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_OpenWideListInTheFile)
    ->RangeMultiplier(2)
    ->Range(32, 256)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The name the store gives the value file holding `text`: the hexadecimal SHA-256 of it.
std::string valueFileName(const std::string& text) {
  unsigned char digest[32];
  mbedtls_sha256_ret(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, 0);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : digest) {
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0f];
  }
  return out;
}

// range(1) keys of the store's file naming one value file that holds a wide list of range(0) KiB,
// or, with `filePerKey`, as many value files of that size, each named by one key.
void openValueFiles(benchmark::State& state, bool filePerKey) {
  Scratch scratch;
  const auto path = scratch.path() / "prefs.json";
  const auto folder = std::filesystem::path(path.string() + ".values");
  std::filesystem::create_directories(folder);
  const int keys = static_cast<int>(state.range(1));
  const std::string list = wideList(static_cast<std::size_t>(state.range(0)) * 1024);
  kit::Value entries = kit::Value::object();
  for (int k = 0; k < keys; ++k) {
    if (k > 0 && !filePerKey) {
      entries["k" + std::to_string(k)] = entries["k0"];
      continue;
    }
    // Each file's text its own: a leading number of its own.
    const std::string text = "[" + std::to_string(k) + list.substr(2);
    const std::string name = valueFileName(text);
    writeText(folder / name, text);
    entries["k" + std::to_string(k)] = {{"$file", name}};
  }
  writeText(path, entries.dump());
  for (auto _ : state) {
    kit::UserDefaults defaults(path);
    benchmark::DoNotOptimize(defaults.objectForKey("k0").has_value());
  }
  state.counters["peak_MiB"] = peakMiB();
}

void BM_OpenKeysNamingOneValueFile(benchmark::State& state) { openValueFiles(state, false); }
BENCHMARK(BM_OpenKeysNamingOneValueFile)->Args({1024, 50})->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenValueFiles(benchmark::State& state) { openValueFiles(state, true); }
BENCHMARK(BM_OpenValueFiles)
    ->Args({60 * 1024, 1})
    ->Args({6 * 1000, 10})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
