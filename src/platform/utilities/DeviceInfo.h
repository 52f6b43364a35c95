#pragma once
// Facts about the device for the statistics header and the platform's requests. What Linux really
// has is read from it (machine, system version, link-layer address, memory, disk); what only a phone
// has (screen, carrier) is simulated with fixed values that tests and the simulator may replace.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace orbitra {

class DeviceInfo {
 public:
  struct Simulated {
    double screenWidthPoints = 320;
    double screenHeightPoints = 568;
    double screenScale = 2;
    // Mobile country and network codes of the SIM; no network code means no carrier.
    std::string mobileCountryCode;
    std::string mobileNetworkCode;
    std::string carrierName;
    // The interface idiom the device reports: "phone", "pad", or "" when it tells none.
    std::string interfaceIdiom = "phone";
    // The status bar's orientation: 1 portrait, 2 upside down, 3 landscape right, 4 landscape left.
    int interfaceOrientation = 1;
  };

  // Carrier code (country code + network code), or "" without a network code.
  static std::string getNOP();
  // Link-layer address of "en0", else of the first interface that is not loopback, as upper-case
  // pairs joined by ':'; "" when there is none.
  static std::string getMacAddress();
  // Screen size in pixels (points times scale, truncated).
  static std::pair<int, int> getScreenResolution();
  // "wifi" when the network is reachable over a non-transient route, else "".
  static std::string getInternetConnection();
  // Hardware machine id (uname machine).
  static std::string platform();
  // System version text (uname release).
  static std::string systemVersion();
  // The app package's build version.
  static std::string getBundleVersion();
  static std::uint64_t totalMemoryBytes();
  static std::uint64_t totalDiskBytes();
  static std::uint64_t freeDiskBytes();

  static Simulated simulated();
  static void setSimulated(Simulated values);
};

}  // namespace orbitra
