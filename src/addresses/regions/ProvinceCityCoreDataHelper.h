#pragma once
// The division tree: provinces, cities and districts keyed by their six-digit division code,
// loaded from the packaged file "province_city.cfg" into the local store and then only read.
// Every operation runs synchronously on the caller's thread with its own store context; nothing
// is cached, so every lookup sees the last saved state.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kit/store/Predicate.h"

namespace kestrova {

// A plain copy of one row of the tree.
struct ProvinceCityItem {
  std::string address;        // the row's own name
  std::string fatherAddress;  // the parent's name, "def" for a province
  std::string grandAddress;   // the grandparent's name, "def" for a province or a city
  int32_t addressId = 0;      // own two-digit number at its level
  int32_t fatherId = 0;
  int32_t grandId = 0;
  int32_t index = 0;          // position among its siblings in the file
  int32_t codeId = 0;         // the full division code
};

class ProvinceCityCoreDataHelper {
 public:
  static constexpr const char* kEntity = "ProvinceCityModel";
  static constexpr const char* kNoName = "def";

  // The packaged file.
  static std::filesystem::path resourceFile();

  // Clears the tree and reloads it from the packaged file; true when it was read and saved.
  static bool initCoreData();
  static bool initCoreDataFromFile(const std::filesystem::path& file);
  static void clearCoreData();

  // Rows matching the predicate (every row for the empty one), by ascending addressId; empty also
  // when the store cannot be read.
  static std::vector<ProvinceCityItem> executeCoreData(const kit::Predicate& predicate);
  // (0, 0): the provinces; (P, 0): the cities of P; (C, P): the districts of city C of P.
  static std::vector<ProvinceCityItem> getArrayByFatherId(int32_t fatherId, int32_t grandId);
  // The same two reads for callers that must not take "cannot read" for "no rows": none while the
  // store does not answer (another process holds it, or it cannot be opened).
  static std::optional<std::vector<ProvinceCityItem>> readCoreData(const kit::Predicate& predicate);
  static std::optional<std::vector<ProvinceCityItem>> readArrayByFatherId(int32_t fatherId, int32_t grandId);
  // The index of the row with these three names (an empty parent name stands for "def"); 0 when
  // none has them.
  static int32_t getIndexByName(const std::string& name, const std::string& fatherName,
                                const std::string& grandName);
  static std::optional<ProvinceCityItem> getProvinceCityItemByCodeId(int64_t code);
  static std::optional<ProvinceCityItem> getProvinceCityItemByCodeId(const std::string& code);
};

}  // namespace kestrova
