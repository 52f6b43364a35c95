/*
 * Loads the division tree from the packaged file into the store and reads it back as plain
 * ProvinceCityItem copies. initCoreDataFromFile splits each code into province, city and district
 * parts and writes one row per line, with the parent ids and names of its level. Every read goes
 * through readCoreData, which opens its own context, so the functions share nothing but the store
 * itself. The get and execute forms turn a store that does not answer into an empty result; the
 * read forms turn it into none.
 */
#include "addresses/regions/ProvinceCityCoreDataHelper.h"

#include <cctype>

#include "addresses/regions/RegionStore.h"
#include "kit/foundation/Resources.h"

namespace kestrova {

namespace {

// A code is one to nine digits and nothing else, so leadingInteger reads it whole and it fits the
// 32-bit addressFullId column.
bool isCode(const std::string& field) {
  if (field.empty() || field.size() > 9) return false;
  for (char c : field) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// An attribute that is missing or of another type reads as 0 here, and as the empty string in
// textOf, rather than failing the whole read.
int32_t intOf(const kit::StoredObject& row, const char* attribute) {
  const kit::Value value = row.value(attribute);
  return value.is_number() ? value.get<int32_t>() : 0;
}

std::string textOf(const kit::StoredObject& row, const char* attribute) {
  const kit::Value value = row.value(attribute);
  return value.is_string() ? value.get<std::string>() : std::string();
}

}  // namespace

std::filesystem::path ProvinceCityCoreDataHelper::resourceFile() {
  return kit::resourcePath("regions/province_city.cfg");
}

bool ProvinceCityCoreDataHelper::initCoreData() { return initCoreDataFromFile(resourceFile()); }

bool ProvinceCityCoreDataHelper::initCoreDataFromFile(const std::filesystem::path& file) {
  // The old tree is cleared before the file is read, so a file that cannot be read leaves the
  // store with no rows of this entity.
  clearCoreData();
  auto lines = regions::readLines(file);
  if (!lines) return false;
  auto context = regions::freshContext();
  if (!context) return false;

  // The counters give each row its position among its siblings. A new province restarts the city
  // and district counts, and a new city restarts the district count, so index follows file order
  // under each parent.
  int32_t provinceCounter = -1, cityCounter = -1, districtCounter = -1;
  for (const std::string& line : *lines) {
    const auto fields = regions::splitFields(line, ' ');
    // A line without a code or without the names of its level is no row of the tree.
    if (!isCode(fields[0])) continue;
    // For 110105: province 11, rest 105, city 1, district 5. Rest ≥ 100 and district ≠ 0 make it a
    // district, which needs three names. 110000 has rest 0 and is a province; 110100 has district
    // 0 and is a city.
    const int64_t code = regions::leadingInteger(fields[0]);
    const auto province = static_cast<int32_t>(code / 10000);
    const int64_t rest = code % 10000;
    const auto city = static_cast<int32_t>(rest / 100);
    const auto district = static_cast<int32_t>(code % 100);
    const bool isProvince = rest < 100;
    const bool isCity = !isProvince && district == 0;
    const size_t names = isProvince ? 1 : isCity ? 2 : 3;
    // The line needs the code field plus one name per level, so a district line needs four fields.
    if (fields.size() < names + 1) continue;

    auto row = context->insert(kEntity);
    // A failed insert returns false without saving the context.
    if (!row) return false;
    if (isProvince) {
      row->setValue("index", ++provinceCounter);
      row->setValue("grandId", 0);
      row->setValue("fatherId", 0);
      row->setValue("addressId", province);
      row->setValue("grandAddress", kNoName);
      row->setValue("fatherAddress", kNoName);
      row->setValue("address", fields[1]);
      cityCounter = -1;
      districtCounter = -1;
    } else if (isCity) {
      row->setValue("index", ++cityCounter);
      row->setValue("grandId", 0);
      row->setValue("fatherId", province);
      row->setValue("addressId", city);
      row->setValue("grandAddress", kNoName);
      row->setValue("fatherAddress", fields[1]);
      row->setValue("address", fields[2]);
      districtCounter = -1;
    } else {
      row->setValue("index", ++districtCounter);
      row->setValue("grandId", province);
      row->setValue("fatherId", city);
      row->setValue("addressId", district);
      row->setValue("grandAddress", fields[1]);
      row->setValue("fatherAddress", fields[2]);
      row->setValue("address", fields[3]);
    }
    // All three kinds keep the whole code, which getProvinceCityItemByCodeId matches on.
    row->setValue("addressFullId", static_cast<int32_t>(code));
  }
  // This is true only when save reports no error.
  return !context->save().has_value();
}

void ProvinceCityCoreDataHelper::clearCoreData() {
  auto context = regions::freshContext();
  if (!context) return;
  // The empty predicate fetches every row, and all of them are deleted in one context; the sort
  // order plays no part, and the save's result is not reported.
  auto rows = context->fetch(kit::FetchRequest(kEntity, {}, {kit::SortKey("addressId")}));
  if (rows.empty()) return;
  for (const auto& row : rows) context->deleteObject(row);
  (void)context->save();
}

std::vector<ProvinceCityItem> ProvinceCityCoreDataHelper::executeCoreData(const kit::Predicate& predicate) {
  return readCoreData(predicate).value_or(std::vector<ProvinceCityItem>());
}

std::optional<std::vector<ProvinceCityItem>> ProvinceCityCoreDataHelper::readCoreData(const kit::Predicate& predicate) {
  auto context = regions::freshContext();
  if (!context) return std::nullopt;
  kit::StoreError error;
  auto rows = context->fetch(kit::FetchRequest(kEntity, predicate, {kit::SortKey("addressId")}), &error);
  // A failed fetch gives none rather than an empty list, which is how callers of the read forms
  // tell "cannot read" from "no rows".
  if (error.code != 0) return std::nullopt;
  std::vector<ProvinceCityItem> items;
  items.reserve(rows.size());
  for (const auto& row : rows) {
    ProvinceCityItem item;
    item.address = textOf(*row, "address");
    item.fatherAddress = textOf(*row, "fatherAddress");
    item.grandAddress = textOf(*row, "grandAddress");
    item.index = intOf(*row, "index");
    item.addressId = intOf(*row, "addressId");
    item.fatherId = intOf(*row, "fatherId");
    item.grandId = intOf(*row, "grandId");
    item.codeId = intOf(*row, "addressFullId");
    items.push_back(std::move(item));
  }
  return items;
}

std::vector<ProvinceCityItem> ProvinceCityCoreDataHelper::getArrayByFatherId(int32_t fatherId, int32_t grandId) {
  return readArrayByFatherId(fatherId, grandId).value_or(std::vector<ProvinceCityItem>());
}

std::optional<std::vector<ProvinceCityItem>> ProvinceCityCoreDataHelper::readArrayByFatherId(int32_t fatherId,
                                                                                            int32_t grandId) {
  return readCoreData(kit::Predicate::equals("fatherId", fatherId) && kit::Predicate::equals("grandId", grandId));
}

int32_t ProvinceCityCoreDataHelper::getIndexByName(const std::string& name, const std::string& fatherName,
                                                   const std::string& grandName) {
  // Names are compared as they are (bound values, no pattern characters), so a name from the
  // service cannot widen or break the lookup.
  const auto rows = executeCoreData(
      kit::Predicate::equals("address", name) &&
      kit::Predicate::equals("fatherAddress", fatherName.empty() ? kNoName : fatherName) &&
      kit::Predicate::equals("grandAddress", grandName.empty() ? kNoName : grandName));
  // When several rows share the three names, the one with the lowest addressId wins, by fetch
  // order. An unreadable store also gives 0, the same as a first sibling.
  return rows.empty() ? 0 : rows.front().index;
}

std::optional<ProvinceCityItem> ProvinceCityCoreDataHelper::getProvinceCityItemByCodeId(int64_t code) {
  // The range is checked before the cast, so a code beyond 32 bits finds nothing instead of
  // wrapping onto another row's code.
  if (code < INT32_MIN || code > INT32_MAX) return std::nullopt;
  auto rows = executeCoreData(kit::Predicate::equals("addressFullId", static_cast<int32_t>(code)));
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

std::optional<ProvinceCityItem> ProvinceCityCoreDataHelper::getProvinceCityItemByCodeId(const std::string& code) {
  // The text is read up to its first non-digit after leading white space, so " 110105 x" looks up
  // 110105.
  return getProvinceCityItemByCodeId(regions::leadingInteger(code));
}

}  // namespace kestrova
