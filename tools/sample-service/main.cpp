// kestrova-sample-service: the sample service as a program, for the demo and manual checks.

#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "sample-service/SampleService.h"

namespace {

void usage() {
  std::cerr
      << "usage: kestrova-sample-service [--http-port N] [--https-port N] [--cert-dir DIR] [--data DIR]\n";
}

// Accepts a decimal port from 0 to 65535, where 0 lets the service pick a free port; on failure
// `port` keeps its old value.
bool readPort(const char* text, int& port) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  // strtol leaves `end` at the first non-digit, so "8080x" fails here, and "-1" or "70000" fail
  // the range check.
  if (!end || *end != '\0' || value < 0 || value > 65535) return false;
  port = static_cast<int>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  sampleservice::Options options;
  options.dataDir = sampleservice::defaultDataDir();
  // A flag in last position, with no value after it, falls through to usage like an unknown
  // argument.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--http-port" && hasValue) {
      // The comma operator prints usage and then returns exit code 2.
      if (!readPort(argv[++i], options.httpPort)) return usage(), 2;
    } else if (arg == "--https-port" && hasValue) {
      if (!readPort(argv[++i], options.httpsPort)) return usage(), 2;
    } else if (arg == "--cert-dir" && hasValue) {
      options.certDir = argv[++i];
    } else if (arg == "--data" && hasValue) {
      options.dataDir = argv[++i];
    } else {
      usage();
      return 2;
    }
  }

  // Block the stop signals before any thread starts, so that only sigwait below sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  sampleservice::SampleService service(options);
  if (!service.start()) {
    std::cerr << "kestrova-sample-service: " << service.lastError() << "\n";
    return 1;
  }
  // Prints the ports actually bound, which differ from the options when 0 was asked.
  std::cout << "http port: " << service.httpPort() << "\n"
            << "https port: " << service.httpsPort() << "\n"
            << "CA file: " << service.caFile().string() << std::endl;

  int received = 0;
  // Returns once SIGINT or SIGTERM arrives; `received` holds which one.
  sigwait(&stopSignals, &received);
  service.stop();
  return 0;
}
