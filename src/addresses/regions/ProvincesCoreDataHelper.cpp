/*
 * Loads the flat province and city list from the packaged file into the store and reads it back as
 * AttributionItem copies. Every read goes through readList with a provincesID predicate, ordered
 * by cityID. The positions the picker shows are therefore the same positions
 * getProvinceIndexByProvince and getCityIndexByCity compute.
 */
#include "addresses/regions/ProvincesCoreDataHelper.h"

#include <algorithm>

#include "addresses/regions/RegionStore.h"
#include "kit/foundation/Resources.h"
#include "kit/store/Predicate.h"

namespace kestrova {

namespace {

// The matching rows, or none when the store did not answer.
std::optional<std::vector<AttributionItem>> readList(const kit::Predicate& predicate) {
  auto context = regions::freshContext();
  if (!context) return std::nullopt;
  kit::StoreError error;
  const auto rows =
      context->fetch(kit::FetchRequest(ProvincesCoreDataHelper::kEntity, predicate, {kit::SortKey("cityID")}), &error);
  // A failed fetch gives none, so the read forms can report "cannot read" apart from "no rows".
  if (error.code != 0) return std::nullopt;
  std::vector<AttributionItem> items;
  items.reserve(rows.size());
  for (const auto& row : rows) {
    AttributionItem item;
    const kit::Value id = row->value("cityID");
    const kit::Value parent = row->value("provincesID");
    const kit::Value name = row->value("cityName");
    // A missing provincesID reads as 0, so such a row is listed among the provinces.
    item.cityID = id.is_number() ? id.get<int32_t>() : 0;
    item.provincesID = parent.is_number() ? parent.get<int32_t>() : 0;
    item.cityName = name.is_string() ? name.get<std::string>() : std::string();
    items.push_back(std::move(item));
  }
  return items;
}

std::vector<AttributionItem> fetchList(const kit::Predicate& predicate) {
  return readList(predicate).value_or(std::vector<AttributionItem>());
}

// This gives the first item with that name. When there is none, end minus begin is the list's
// size: 3 for a list of three rows, one past its last row.
int32_t positionOf(const std::vector<AttributionItem>& list, const std::string& name) {
  auto found = std::find_if(list.begin(), list.end(), [&](const auto& item) { return item.cityName == name; });
  return static_cast<int32_t>(found - list.begin());
}

}  // namespace

std::filesystem::path ProvincesCoreDataHelper::resourceFile() {
  return kit::resourcePath("regions/provinces_info.cfg");
}

bool ProvincesCoreDataHelper::initProvincesCoreData() { return initProvincesCoreDataFromFile(resourceFile()); }

bool ProvincesCoreDataHelper::initProvincesCoreDataFromFile(const std::filesystem::path& file) {
  auto lines = regions::readLines(file);
  if (!lines) return false;
  // Every old row goes, cities included, so a reload never leaves duplicates behind.
  deleteProvincesCoreData();
  auto context = regions::freshContext();
  if (!context) return false;
  for (std::string line : *lines) {
    // Stripping turns "(1,'x',0,11,'Name');" into "1,x,0,11,Name". Field 2 gives provincesID 0,
    // field 3 gives cityID 11 and field 4 gives the name; fields beyond the fifth are ignored.
    std::erase_if(line, [](char c) { return c == '(' || c == '\'' || c == ')' || c == '@' || c == ';'; });
    const auto fields = regions::splitFields(line, ',');
    if (fields.size() < 5) continue;  // not a row of the list
    auto row = context->insert(kEntity);
    // A failed insert returns false without saving; the old rows are already deleted by then.
    if (!row) return false;
    row->setValue("cityID", static_cast<int32_t>(regions::leadingInteger(fields[3])));
    row->setValue("provincesID", static_cast<int32_t>(regions::leadingInteger(fields[2])));
    row->setValue("cityName", fields[4]);
  }
  // This is true only when save reports no error.
  return !context->save().has_value();
}

void ProvincesCoreDataHelper::deleteProvincesCoreData() {
  auto context = regions::freshContext();
  if (!context) return;
  for (const auto& row : context->fetch(kit::FetchRequest(kEntity, {}, {kit::SortKey("cityID")}))) {
    context->deleteObject(row);
  }
  (void)context->save();
}

std::vector<AttributionItem> ProvincesCoreDataHelper::getProvincesFromCoreData() {
  return fetchList(kit::Predicate::equals("provincesID", 0));
}

std::vector<AttributionItem> ProvincesCoreDataHelper::getCityByProvince(int32_t provinceId) {
  return fetchList(kit::Predicate::equals("provincesID", provinceId));
}

std::optional<std::vector<AttributionItem>> ProvincesCoreDataHelper::readProvincesFromCoreData() {
  return readList(kit::Predicate::equals("provincesID", 0));
}

std::optional<std::vector<AttributionItem>> ProvincesCoreDataHelper::readCityByProvince(int32_t provinceId) {
  return readList(kit::Predicate::equals("provincesID", provinceId));
}

int32_t ProvincesCoreDataHelper::getProvinceIndexByProvince(const std::string& province) {
  return positionOf(getProvincesFromCoreData(), province);
}

int32_t ProvincesCoreDataHelper::getCityIndexByCity(const std::string& city, const std::string& province) {
  const auto provinces =
      fetchList(kit::Predicate::equals("provincesID", 0) && kit::Predicate::equals("cityName", province));
  // Names can repeat; back() takes the match with the highest cityID because the list comes in
  // ascending order. When the store is unreadable, both fetches are empty and the result is
  // position 0 of an empty list.
  const int32_t provinceId = provinces.empty() ? 0 : provinces.back().cityID;
  return positionOf(getCityByProvince(provinceId), city);
}

}  // namespace kestrova
