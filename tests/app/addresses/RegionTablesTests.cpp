// The region tables on a real SQLite store in a temporary device: loading the packaged formats
// (CR LF and LF, broken lines), the lookups by parents, names and codes, and the area lookup.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "addresses/AddressManager.h"
#include "addresses/regions/ProvinceCityCoreDataHelper.h"
#include "addresses/regions/ProvincesCoreDataHelper.h"
#include "api/AddressRequests.h"
#include "RegionTestSupport.h"

namespace {

using kestrova::AddressManager;
using kestrova::AttributionItem;
using kestrova::ProvinceCityCoreDataHelper;
using kestrova::ProvincesCoreDataHelper;

class RegionTablesTest : public ::testing::Test {
 protected:
  regiontest::StoreDevice device;
};

std::vector<std::string> names(const std::vector<kestrova::ProvinceCityItem>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item.address);
  return out;
}

TEST_F(RegionTablesTest, TheTreeTakesEachLevelFromTheCode) {
  ASSERT_TRUE(ProvinceCityCoreDataHelper::initCoreDataFromFile(device.file("tree.cfg", regiontest::kTree)));

  auto province = ProvinceCityCoreDataHelper::getProvinceCityItemByCodeId(130000);
  ASSERT_TRUE(province);
  EXPECT_EQ(province->addressId, 13);
  EXPECT_EQ(province->fatherId, 0);
  EXPECT_EQ(province->grandId, 0);
  EXPECT_EQ(province->index, 1);  // the second province of the file
  EXPECT_EQ(province->fatherAddress, "def");
  EXPECT_EQ(province->grandAddress, "def");

  auto city = ProvinceCityCoreDataHelper::getProvinceCityItemByCodeId("130200");
  ASSERT_TRUE(city);
  EXPECT_EQ(city->addressId, 2);
  EXPECT_EQ(city->fatherId, 13);
  EXPECT_EQ(city->grandId, 0);
  EXPECT_EQ(city->index, 1);
  EXPECT_EQ(city->fatherAddress, "河北省");
  EXPECT_EQ(city->grandAddress, "def");

  auto district = ProvinceCityCoreDataHelper::getProvinceCityItemByCodeId(130104);
  ASSERT_TRUE(district);
  EXPECT_EQ(district->addressId, 4);
  EXPECT_EQ(district->fatherId, 1);
  EXPECT_EQ(district->grandId, 13);
  EXPECT_EQ(district->index, 1);
  EXPECT_EQ(district->codeId, 130104);
  EXPECT_EQ(district->address, "桥西区");
  EXPECT_EQ(district->fatherAddress, "石家庄市");
  EXPECT_EQ(district->grandAddress, "河北省");

  // The first district after each city line starts at 0 again.
  EXPECT_EQ(ProvinceCityCoreDataHelper::getProvinceCityItemByCodeId(130202)->index, 0);
  EXPECT_FALSE(ProvinceCityCoreDataHelper::getProvinceCityItemByCodeId(999999));
}

TEST_F(RegionTablesTest, ParentLookupsListOneLevelByNumber) {
  ASSERT_TRUE(ProvinceCityCoreDataHelper::initCoreDataFromFile(device.file("tree.cfg", regiontest::kTree)));
  EXPECT_EQ(names(ProvinceCityCoreDataHelper::getArrayByFatherId(0, 0)),
            (std::vector<std::string>{"北京市", "河北省", "湖北省"}));
  EXPECT_EQ(names(ProvinceCityCoreDataHelper::getArrayByFatherId(13, 0)),
            (std::vector<std::string>{"石家庄市", "唐山市"}));
  EXPECT_EQ(names(ProvinceCityCoreDataHelper::getArrayByFatherId(1, 13)),
            (std::vector<std::string>{"长安区", "桥西区", "新华区"}));
  EXPECT_TRUE(ProvinceCityCoreDataHelper::getArrayByFatherId(9, 99).empty());
}

TEST_F(RegionTablesTest, NameLookupsAsATable) {
  ASSERT_TRUE(ProvinceCityCoreDataHelper::initCoreDataFromFile(device.file("tree.cfg", regiontest::kTree)));
  struct Case {
    const char* name;
    const char* father;
    const char* grand;
    int32_t index;
  } cases[] = {
      {"河北省", "", "", 1},
      {"湖北省", "", "", 2},
      {"唐山市", "河北省", "", 1},
      {"新华区", "石家庄市", "河北省", 2},
      {"仙桃市", "def", "湖北省", 0},
      {"不存在", "", "", 0},
      {"河北*", "", "", 0},              // no pattern characters
      {"河北省' OR '1'='1", "", "", 0},  // a quote is only a character of the name
      {"桥西区", "唐山市", "河北省", 0},  // the parents must match too
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProvinceCityCoreDataHelper::getIndexByName(c.name, c.father, c.grand), c.index) << c.name;
  }
}

TEST_F(RegionTablesTest, NamesWithQuotesAreFoundAsWritten) {
  // A quote inside a real name: the lookup finds it where a broken query would find nothing (0).
  const std::string tree = std::string(regiontest::kTree) +
                           "\r\n500000 重'庆市\r\n500100 重'庆市 市辖区\r\n500200 重'庆市 县'区"
                           "\r\n500201 重'庆市 县'区 万'州区\r\n500202 重'庆市 县'区 涪陵区";
  ASSERT_TRUE(ProvinceCityCoreDataHelper::initCoreDataFromFile(device.file("quoted.cfg", tree)));
  EXPECT_EQ(ProvinceCityCoreDataHelper::getIndexByName("重'庆市", "", ""), 3);
  EXPECT_EQ(ProvinceCityCoreDataHelper::getIndexByName("县'区", "重'庆市", ""), 1);
  EXPECT_EQ(ProvinceCityCoreDataHelper::getIndexByName("涪陵区", "县'区", "重'庆市"), 1);
  EXPECT_EQ(ProvinceCityCoreDataHelper::getIndexByName("重'庆市' OR '1'='1", "", ""), 0);
}

TEST_F(RegionTablesTest, LfLinesAndBrokenLinesLoadWhatIsReadable) {
  const std::string text =
      "110000 北京市\n"
      "110100 北京市 市辖区\r\n"
      "\n"
      "abc 坏行\n"
      "110101 北京市\n"  // a district line without its names
      "110102 北京市 市辖区 西城区\n";
  ASSERT_TRUE(ProvinceCityCoreDataHelper::initCoreDataFromFile(device.file("tree.cfg", text)));
  EXPECT_EQ(ProvinceCityCoreDataHelper::executeCoreData({}).size(), 3u);
  auto west = ProvinceCityCoreDataHelper::getProvinceCityItemByCodeId(110102);
  ASSERT_TRUE(west);
  EXPECT_EQ(west->index, 0);
  EXPECT_EQ(west->address, "西城区");
}

TEST_F(RegionTablesTest, AMissingTreeFileLeavesTheTreeEmpty) {
  ASSERT_TRUE(ProvinceCityCoreDataHelper::initCoreDataFromFile(device.file("tree.cfg", regiontest::kTree)));
  EXPECT_FALSE(ProvinceCityCoreDataHelper::initCoreDataFromFile(device.dir / "missing.cfg"));
  EXPECT_TRUE(ProvinceCityCoreDataHelper::executeCoreData({}).empty());
}

TEST_F(RegionTablesTest, TheListReadsItsFieldsAfterDroppingPunctuation) {
  ASSERT_TRUE(ProvincesCoreDataHelper::initProvincesCoreDataFromFile(device.file("list.cfg", regiontest::kList)));
  EXPECT_EQ(ProvincesCoreDataHelper::getProvincesFromCoreData(),
            (std::vector<AttributionItem>{{11, 0, "北京市"}, {13, 0, "河北省"}, {44, 0, "广东省"}}));
  EXPECT_EQ(ProvincesCoreDataHelper::getCityByProvince(13),
            (std::vector<AttributionItem>{{1301, 13, "石家庄市"}, {1302, 13, "唐山市"}}));
}

TEST_F(RegionTablesTest, ListLookupsAsATable) {
  ASSERT_TRUE(ProvincesCoreDataHelper::initProvincesCoreDataFromFile(device.file("list.cfg", regiontest::kList)));
  EXPECT_EQ(ProvincesCoreDataHelper::getProvinceIndexByProvince("河北省"), 1);
  EXPECT_EQ(ProvincesCoreDataHelper::getProvinceIndexByProvince("不存在"), 3);  // one past the last
  struct Case {
    const char* city;
    const char* province;
    int32_t index;
  } cases[] = {
      {"唐山市", "河北省", 1},
      {"石家庄市", "河北省", 0},
      {"广州市", "河北省", 2},            // not a city of it: the number of its cities
      {"广东省", "不存在", 2},            // an unknown province lists the provinces
      {"唐山市", "河北省' --", 3},        // a quoted name matches no province
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProvincesCoreDataHelper::getCityIndexByCity(c.city, c.province), c.index) << c.city << c.province;
  }
}

TEST_F(RegionTablesTest, TheListWithWindowsLinesAndShortLines) {
  const std::string text = "(1,110000,0,11,'北京市');\r\n(2,x)\r\n(3,120000,0,12,'天 津');";
  ASSERT_TRUE(ProvincesCoreDataHelper::initProvincesCoreDataFromFile(device.file("list.cfg", text)));
  EXPECT_EQ(ProvincesCoreDataHelper::getProvincesFromCoreData(),
            (std::vector<AttributionItem>{{11, 0, "北京市"}, {12, 0, "天 津"}}));
}

TEST_F(RegionTablesTest, AMissingListFileKeepsTheOldListAndAReloadReplacesIt) {
  ASSERT_TRUE(ProvincesCoreDataHelper::initProvincesCoreDataFromFile(device.file("list.cfg", regiontest::kList)));
  EXPECT_FALSE(ProvincesCoreDataHelper::initProvincesCoreDataFromFile(device.dir / "missing.cfg"));
  EXPECT_EQ(ProvincesCoreDataHelper::getProvincesFromCoreData().size(), 3u);
  ASSERT_TRUE(ProvincesCoreDataHelper::initProvincesCoreDataFromFile(device.file("list.cfg", regiontest::kList)));
  EXPECT_EQ(ProvincesCoreDataHelper::getCityByProvince(13).size(), 2u);
}

TEST_F(RegionTablesTest, EmptyListsAnswerZero) {
  EXPECT_EQ(ProvincesCoreDataHelper::getProvinceIndexByProvince("河北省"), 0);
  EXPECT_EQ(ProvincesCoreDataHelper::getCityIndexByCity("唐山市", "河北省"), 0);
  EXPECT_EQ(ProvinceCityCoreDataHelper::getIndexByName("河北省", "", ""), 0);
}

// A store held by another process is no table without rows: the readers say which. (The plain
// lookups answer as for an empty table either way.)
TEST_F(RegionTablesTest, TheReadersTellAHeldStoreFromEmptyTables) {
  testsupport::ManualTime time;  // this thread is the app's main thread, which tries a held store and goes on
  auto count = [](const auto& rows) -> std::optional<size_t> {
    return rows ? std::optional<size_t>(rows->size()) : std::nullopt;
  };
  struct Reader {
    const char* name;
    std::function<std::optional<size_t>()> rows;
    size_t seeded;
  } readers[] = {
      {"list provinces", [&] { return count(ProvincesCoreDataHelper::readProvincesFromCoreData()); }, 3},
      {"list cities", [&] { return count(ProvincesCoreDataHelper::readCityByProvince(13)); }, 2},
      {"tree provinces", [&] { return count(ProvinceCityCoreDataHelper::readArrayByFatherId(0, 0)); }, 3},
      {"tree cities", [&] { return count(ProvinceCityCoreDataHelper::readArrayByFatherId(13, 0)); }, 2},
      {"tree codes",
       [&] { return count(ProvinceCityCoreDataHelper::readCoreData(kit::Predicate::equals("addressFullId", 130202))); },
       1},
  };
  for (const auto& reader : readers) EXPECT_EQ(reader.rows(), std::optional<size_t>(0)) << reader.name << ", empty";

  ASSERT_TRUE(ProvinceCityCoreDataHelper::initCoreDataFromFile(device.file("tree.cfg", regiontest::kTree)));
  ASSERT_TRUE(ProvincesCoreDataHelper::initProvincesCoreDataFromFile(device.file("list.cfg", regiontest::kList)));
  {
    regiontest::HeldStore held;
    for (const auto& reader : readers) EXPECT_EQ(reader.rows(), std::nullopt) << reader.name << ", held";
    EXPECT_TRUE(ProvincesCoreDataHelper::getProvincesFromCoreData().empty());
    EXPECT_TRUE(ProvinceCityCoreDataHelper::getArrayByFatherId(0, 0).empty());
  }
  for (const auto& reader : readers) EXPECT_EQ(reader.rows(), reader.seeded) << reader.name << ", freed";
}

// The packaged files: the real divisions, every province with cities.
TEST_F(RegionTablesTest, ThePackagedFilesHoldTheNationalDivisions) {
  ASSERT_TRUE(ProvinceCityCoreDataHelper::initCoreData());
  ASSERT_TRUE(ProvincesCoreDataHelper::initProvincesCoreData());
  auto dongcheng = ProvinceCityCoreDataHelper::getProvinceCityItemByCodeId(110101);
  ASSERT_TRUE(dongcheng);
  EXPECT_EQ(dongcheng->address, "东城区");
  EXPECT_EQ(dongcheng->grandAddress, "北京市");
  const auto provinces = ProvinceCityCoreDataHelper::getArrayByFatherId(0, 0);
  EXPECT_EQ(provinces.size(), 31u);
  for (const auto& province : provinces) {
    EXPECT_FALSE(ProvinceCityCoreDataHelper::getArrayByFatherId(province.addressId, 0).empty()) << province.address;
  }
  const auto list = ProvincesCoreDataHelper::getProvincesFromCoreData();
  EXPECT_EQ(list.size(), 31u);
  for (const auto& province : list) {
    EXPECT_FALSE(ProvincesCoreDataHelper::getCityByProvince(province.cityID).empty()) << province.cityName;
  }
}

// The launch seeds the packaged tables by launch state (the start-up tests boot the app for it).
class RegionSeedingTest : public RegionTablesTest {};

TEST_F(RegionSeedingTest, TheAreaLookupNamesTheLevelsOfACode) {
  ASSERT_TRUE(ProvinceCityCoreDataHelper::initCoreDataFromFile(device.file("tree.cfg", regiontest::kTree)));
  AddressManager::installAreaLookup();
  kestrova::KTGetUserContactsRequest request;
  const auto list = request.parseAddressArrayWithDict(kit::Value::parse(
      R"({"delivery_address_list":[{"address_id":1,"area_code":"130104"},{"address_id":2,"area_code":"999999"}]})"));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->province, "河北省");
  EXPECT_EQ(list[0]->city, "石家庄市");
  EXPECT_EQ(list[0]->county, "桥西区");
  EXPECT_EQ(list[1]->province, "");
  EXPECT_EQ(list[1]->county, "");
}

// A code above district level is named by its own levels: the tree's "def" for a missing level
// never becomes a province, and a city code never lands in the district.
TEST_F(RegionSeedingTest, ACodeAboveDistrictLevelIsNamedByItsOwnLevels) {
  ASSERT_TRUE(ProvinceCityCoreDataHelper::initCoreDataFromFile(device.file("tree.cfg", regiontest::kTree)));
  AddressManager::installAreaLookup();
  struct Case {
    const char* code;
    const char* province;
    const char* city;
    const char* county;
  };
  const Case cases[] = {
      {"130200", "河北省", "唐山市", ""},
      {"110100", "北京市", "市辖区", ""},
      {"130000", "河北省", "", ""},
  };
  kestrova::KTGetUserContactsRequest request;
  for (const auto& c : cases) {
    const auto list = request.parseAddressArrayWithDict(kit::Value::parse(
        std::string(R"({"delivery_address_list":[{"address_id":1,"area_code":")") + c.code + R"("}]})"));
    ASSERT_EQ(list.size(), 1u) << c.code;
    EXPECT_EQ(list[0]->province, c.province) << c.code;
    EXPECT_EQ(list[0]->city, c.city) << c.code;
    EXPECT_EQ(list[0]->county, c.county) << c.code;
  }
}

}  // namespace
