#pragma once
// The flat province and city list, loaded from the packaged file "provinces_info.cfg" into the
// local store and then only read. It serves the two-column province picker and the screens that
// preselect it from stored names. Synchronous, on the caller's thread, one context per call.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

// One row of the list: a province (provincesID 0) or a city of the province whose cityID it names.
struct AttributionItem {
  int32_t cityID = 0;
  int32_t provincesID = 0;
  std::string cityName;
  bool operator==(const AttributionItem&) const = default;
};

class ProvincesCoreDataHelper {
 public:
  static constexpr const char* kEntity = "AttributionModel";

  static std::filesystem::path resourceFile();

  // Replaces the list with the packaged file's rows; true when it was read and saved. A file that
  // cannot be read leaves the old list.
  static bool initProvincesCoreData();
  static bool initProvincesCoreDataFromFile(const std::filesystem::path& file);
  static void deleteProvincesCoreData();

  // The provinces, by ascending cityID; empty also when the store cannot be read.
  static std::vector<AttributionItem> getProvincesFromCoreData();
  // The cities of a province (its cityID), by ascending cityID; empty also when the store cannot
  // be read.
  static std::vector<AttributionItem> getCityByProvince(int32_t provinceId);
  // The same two reads for callers that must not take "cannot read" for "no rows": none while the
  // store does not answer (another process holds it, or it cannot be opened).
  static std::optional<std::vector<AttributionItem>> readProvincesFromCoreData();
  static std::optional<std::vector<AttributionItem>> readCityByProvince(int32_t provinceId);
  // The row of the province in getProvincesFromCoreData(); the number of provinces when absent.
  static int32_t getProvinceIndexByProvince(const std::string& province);
  // The row of the city among its province's cities; the number of those rows when absent. An
  // unknown province lists the provinces themselves (province number 0).
  static int32_t getCityIndexByCity(const std::string& city, const std::string& province);
};

}  // namespace kestrova
