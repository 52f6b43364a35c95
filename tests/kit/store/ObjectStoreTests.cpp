#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <thread>

#include "kit/store/ObjectStore.h"
#include "support/TestSupport.h"

namespace {

using kit::AttributeType;
using kit::FetchRequest;
using kit::ObjectModel;
using kit::ObjectStore;
using kit::Predicate;
using kit::StoreError;
using kit::Value;
using testsupport::TempDir;

kit::EntityDescription regionEntity() {
  return {"Region",
          {{"address", AttributeType::kText},
           {"fatherAddress", AttributeType::kText},
           {"addressId", AttributeType::kInteger32, false, 0},
           {"fatherId", AttributeType::kInteger32, false, 0},
           {"index", AttributeType::kInteger16, false, 0}}};
}

ObjectModel allTypesModel() {
  return ObjectModel({{"Sample",
                       {{"text", AttributeType::kText},
                        {"small", AttributeType::kInteger16},
                        {"medium", AttributeType::kInteger32},
                        {"large", AttributeType::kInteger64},
                        {"ratio", AttributeType::kDouble},
                        {"flag", AttributeType::kBoolean, false, false},
                        {"when", AttributeType::kDate},
                        {"blob", AttributeType::kBinary},
                        {"label", AttributeType::kText, false, "none"}}},
                      regionEntity()});
}

std::shared_ptr<ObjectStore> openStore(const std::filesystem::path& file, ObjectModel model,
                                       const std::filesystem::path& seed = {}) {
  StoreError error{};
  auto store = ObjectStore::open(file, std::move(model), seed, &error);
  EXPECT_TRUE(store) << error.localizedDescription;
  return store;
}

std::vector<std::string> texts(const std::vector<kit::ObjectRef>& objects, const std::string& attribute) {
  std::vector<std::string> out;
  for (const auto& object : objects) {
    auto value = object->value(attribute);
    out.push_back(value.is_string() ? value.get<std::string>() : value.dump());
  }
  return out;
}

void addRegion(kit::StoreContext& context, const std::string& name, const std::string& father, int id,
               int fatherId) {
  auto object = context.insert("Region");
  ASSERT_TRUE(object);
  EXPECT_TRUE(object->setValue("address", name));
  EXPECT_TRUE(object->setValue("fatherAddress", father));
  EXPECT_TRUE(object->setValue("addressId", id));
  EXPECT_TRUE(object->setValue("fatherId", fatherId));
}

size_t countRows(ObjectStore& store, const std::string& entity) {
  auto context = store.newContext();
  StoreError error{};
  auto rows = context.fetch({entity}, &error);
  return rows.size();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

TEST(ObjectStore, EveryAttributeTypeSurvivesReopen) {
  TempDir dir;
  const auto file = dir / "Kestrova.sqlite";
  const Value blob = Value::binary({0x00, 0xff, 0x10});
  {
    auto store = openStore(file, allTypesModel());
    auto context = store->newContext();
    auto sample = context.insert("Sample");
    EXPECT_EQ(sample->value("label"), "none");  // defaults are there from the start
    EXPECT_EQ(sample->value("flag"), false);
    EXPECT_TRUE(sample->setValue("text", "北京 \"quoted\" 'single'"));
    EXPECT_TRUE(sample->setValue("small", -32768));
    EXPECT_TRUE(sample->setValue("medium", 2147483647));
    EXPECT_TRUE(sample->setValue("large", INT64_MIN));
    EXPECT_TRUE(sample->setValue("ratio", 0.1));
    EXPECT_TRUE(sample->setValue("flag", true));
    EXPECT_TRUE(sample->setValue("when", 1420070400.5));
    EXPECT_TRUE(sample->setValue("blob", blob));
    auto empty = context.insert("Sample");
    EXPECT_TRUE(empty->setValue("blob", Value::binary({})));
    EXPECT_TRUE(empty->isInserted());
    EXPECT_EQ(context.save(), std::nullopt);
    EXPECT_FALSE(sample->isInserted());
    EXPECT_FALSE(context.hasChanges());
  }
  auto store = openStore(file, allTypesModel());
  EXPECT_FALSE(store->wasReset());
  auto context = store->newContext();
  auto rows = context.fetch({"Sample"});
  ASSERT_EQ(rows.size(), 2u);
  const auto& sample = rows[0];
  EXPECT_EQ(sample->value("text"), "北京 \"quoted\" 'single'");
  EXPECT_EQ(sample->value("small"), -32768);
  EXPECT_EQ(sample->value("medium"), 2147483647);
  EXPECT_EQ(sample->value("large"), INT64_MIN);
  EXPECT_EQ(sample->value("ratio"), 0.1);
  EXPECT_EQ(sample->value("flag"), true);
  EXPECT_EQ(sample->value("when"), 1420070400.5);
  EXPECT_EQ(sample->value("blob"), blob);
  EXPECT_EQ(sample->value("label"), "none");
  EXPECT_TRUE(rows[1]->value("text").is_null());
  EXPECT_EQ(rows[1]->value("blob"), Value::binary({}));  // empty data is not lost as "unset"

  // Changes and deletions persist as well.
  EXPECT_TRUE(sample->setValue("text", "changed"));
  EXPECT_TRUE(context.deleteObject(rows[1]));
  EXPECT_EQ(context.save(), std::nullopt);
  auto again = store->newContext().fetch({"Sample"});
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0]->value("text"), "changed");
}

TEST(ObjectStore, ValuesAreCheckedAgainstTheirAttribute) {
  TempDir dir;
  auto store = openStore(dir / "s.sqlite", allTypesModel());
  auto context = store->newContext();
  auto sample = context.insert("Sample");
  EXPECT_FALSE(sample->setValue("small", 40000));         // outside 16 bits
  EXPECT_FALSE(sample->setValue("medium", 1LL << 40));    // outside 32 bits
  EXPECT_FALSE(sample->setValue("large", 1.5));           // not whole
  EXPECT_FALSE(sample->setValue("ratio", std::nan("")));  // would be lost as NULL
  EXPECT_FALSE(sample->setValue("text", 12));
  EXPECT_FALSE(sample->setValue("blob", "text"));
  EXPECT_FALSE(sample->setValue("missing", 1));
  EXPECT_TRUE(sample->setValue("flag", 1));  // numbers are truth values
  EXPECT_EQ(sample->value("flag"), true);
  EXPECT_TRUE(sample->setValue("large", 3.0));
  EXPECT_EQ(sample->value("large"), 3);
  EXPECT_EQ(context.insert("NoSuchEntity"), nullptr);
}

// A small region table; `index` keeps the order of insertion so tie-breaking is visible.
void fillRegions(kit::StoreContext& context) {
  addRegion(context, "Beijing", "def", 11, 0);
  addRegion(context, "Tianjin", "def", 12, 0);
  addRegion(context, "Hebei", "def", 13, 0);
  addRegion(context, "Shijiazhuang", "Hebei", 1, 13);
  addRegion(context, "Tangshan", "Hebei", 2, 13);
  addRegion(context, "beijing", "def", 10, 0);  // lower case: differs from "Beijing" under like
  addRegion(context, "Baoding", "Hebei", 6, 13);
  addRegion(context, "Shanghai", "def", 31, 0);
}

struct FetchCase {
  const char* name;
  Predicate predicate;
  std::vector<kit::SortKey> sort;
  std::optional<size_t> limit;
  std::vector<std::string> expected;
};

std::vector<FetchCase> fetchCases() {
  return {
      {"AllByInsertion",
       {},
       {},
       std::nullopt,
       {"Beijing", "Tianjin", "Hebei", "Shijiazhuang", "Tangshan", "beijing", "Baoding", "Shanghai"}},
      {"EqualsNumber", Predicate::equals("addressId", 13), {}, std::nullopt, {"Hebei"}},
      {"EqualsTextIsExact", Predicate::equals("address", "beijing"), {}, std::nullopt, {"beijing"}},
      {"AndOfTwoNumbers",
       Predicate::equals("fatherId", 13) && Predicate::equals("addressId", 2),
       {},
       std::nullopt,
       {"Tangshan"}},
      {"ProvincesAscending",
       Predicate::equals("fatherId", 0),
       {{"addressId", true}},
       std::nullopt,
       {"beijing", "Beijing", "Tianjin", "Hebei", "Shanghai"}},
      {"CitiesDescending",
       Predicate::equals("fatherId", 13),
       {{"addressId", false}},
       std::nullopt,
       {"Baoding", "Tangshan", "Shijiazhuang"}},
      {"LikeIsCaseSensitive", Predicate::like("address", "Beijing"), {}, std::nullopt, {"Beijing"}},
      {"LikeCaseInsensitive",
       Predicate::like("address", "BEIJING", true),
       {},
       std::nullopt,
       {"Beijing", "beijing"}},
      {"LikeStar",
       Predicate::like("address", "Sh*"),
       {{"address", true}},
       std::nullopt,
       {"Shanghai", "Shijiazhuang"}},
      {"LikeQuestion", Predicate::like("address", "T?a*"), {}, std::nullopt, {"Tianjin"}},
      {"LikeAndEquals",
       Predicate::like("address", "*a*") && Predicate::equals("fatherAddress", "Hebei"),
       {{"address", false}},
       std::nullopt,
       {"Tangshan", "Shijiazhuang", "Baoding"}},
      {"TwoSortKeys",
       {},
       {{"fatherAddress", true}, {"addressId", false}},
       std::nullopt,
       {"Baoding", "Tangshan", "Shijiazhuang", "Shanghai", "Hebei", "Tianjin", "Beijing", "beijing"}},
      {"TextSortsByBytes",
       Predicate::equals("fatherId", 0),
       {{"address", true}},
       std::nullopt,
       {"Beijing", "Hebei", "Shanghai", "Tianjin", "beijing"}},
      {"Limit", Predicate::equals("fatherId", 0), {{"addressId", false}}, 2, {"Shanghai", "Hebei"}},
      {"NoMatch", Predicate::equals("address", "Nowhere"), {}, std::nullopt, {}},
  };
}

TEST(ObjectStore, PredicatesAndSortsAgreeBeforeAndAfterSaving) {
  TempDir dir;
  auto store = openStore(dir / "s.sqlite", allTypesModel());
  auto unsaved = store->newContext();
  fillRegions(unsaved);
  // Unsaved, the context answers from its own work; saved, a fresh context answers from SQLite.
  for (const auto& c : fetchCases()) {
    StoreError error{};
    EXPECT_EQ(texts(unsaved.fetch({"Region", c.predicate, c.sort, c.limit}, &error), "address"), c.expected)
        << c.name << " (unsaved) " << error.localizedDescription;
  }
  ASSERT_EQ(unsaved.save(), std::nullopt);
  for (const auto& c : fetchCases()) {
    StoreError error{};
    EXPECT_EQ(texts(store->newContext().fetch({"Region", c.predicate, c.sort, c.limit}, &error), "address"),
              c.expected)
        << c.name << " (saved) " << error.localizedDescription;
  }
}

TEST(ObjectStore, FetchSeesThisContextsUnsavedChangesOnly) {
  TempDir dir;
  auto store = openStore(dir / "s.sqlite", allTypesModel());
  {
    auto context = store->newContext();
    fillRegions(context);
    ASSERT_EQ(context.save(), std::nullopt);
  }
  auto context = store->newContext();
  auto hebei = context.fetch({"Region", Predicate::equals("address", "Hebei")});
  ASSERT_EQ(hebei.size(), 1u);
  EXPECT_TRUE(hebei[0]->setValue("addressId", 1));
  auto tianjin = context.fetch({"Region", Predicate::equals("address", "Tianjin")});
  EXPECT_TRUE(context.deleteObject(tianjin[0]));
  addRegion(context, "Chongqing", "def", 50, 0);

  const FetchRequest provinces{"Region", Predicate::equals("fatherId", 0), {{"addressId", true}}, 3};
  EXPECT_EQ(texts(context.fetch(provinces), "address"),
            (std::vector<std::string>{"Hebei", "beijing", "Beijing"}));
  // The same row comes back as the same object.
  EXPECT_EQ(
      context.fetch({"Region", Predicate::equals("addressId", 1) && Predicate::equals("fatherId", 0)})[0],
      hebei[0]);
  // Another context still sees the file.
  EXPECT_EQ(texts(store->newContext().fetch(provinces), "address"),
            (std::vector<std::string>{"beijing", "Beijing", "Tianjin"}));

  context.rollback();
  EXPECT_FALSE(context.hasChanges());
  EXPECT_EQ(hebei[0]->value("addressId"), 13);
  EXPECT_FALSE(tianjin[0]->isDeleted());
  EXPECT_EQ(countRows(*store, "Region"), 8u);
}

TEST(ObjectStore, QuotesInValuesMatchOnlyThemselves) {
  TempDir dir;
  auto store = openStore(dir / "s.sqlite", allTypesModel());
  const std::vector<std::string> names = {"O'Brien", "x' OR '1'='1", "\"; DROP TABLE \"Region\"; --",
                                          "plain"};
  {
    auto context = store->newContext();
    for (const auto& name : names) addRegion(context, name, "def", 1, 0);
    ASSERT_EQ(context.save(), std::nullopt);
  }
  for (const auto& name : names) {
    auto context = store->newContext();
    EXPECT_EQ(texts(context.fetch({"Region", Predicate::equals("address", name)}), "address"),
              std::vector<std::string>{name});
    EXPECT_EQ(texts(context.fetch({"Region", Predicate::like("address", name) &&
                                                 Predicate::like("fatherAddress", "def")}),
                    "address"),
              std::vector<std::string>{name});
  }
  EXPECT_TRUE(store->newContext().fetch({"Region", Predicate::equals("address", "x")}).empty());
  EXPECT_EQ(countRows(*store, "Region"), names.size());
}

TEST(ObjectStore, BadRequestsAreReportedNotRun) {
  TempDir dir;
  auto store = openStore(dir / "s.sqlite", allTypesModel());
  const std::vector<FetchRequest> requests = {
      {"NoSuchEntity"},
      {"Region", Predicate::equals("nope", 1)},
      {"Region", Predicate::equals("addressId", "eleven")},
      {"Region", Predicate::like("addressId", "1*")},
      {"Region", {}, {{"nope", true}}},
  };
  for (const auto& request : requests) {
    StoreError error{};
    EXPECT_TRUE(store->newContext().fetch(request, &error).empty());
    EXPECT_EQ(error.code, kit::kStoreInvalidRequest) << error.localizedDescription;
  }
}

ObjectModel regionModel() { return ObjectModel({regionEntity()}); }

void makeStoreWithRegions(const std::filesystem::path& file, const std::vector<std::string>& names) {
  auto store = openStore(file, regionModel());
  auto context = store->newContext();
  for (const auto& name : names) addRegion(context, name, "def", 1, 0);
  ASSERT_EQ(context.save(), std::nullopt);
}

TEST(ObjectStore, MissingFileIsCopiedFromTheSeed) {
  TempDir dir;
  const auto seed = dir / "package" / "Kestrova.sqlite";
  std::filesystem::create_directories(seed.parent_path());
  makeStoreWithRegions(seed, {"Seeded"});
  const auto file = dir / "Documents" / "Kestrova.sqlite";

  auto store = openStore(file, regionModel(), seed);
  EXPECT_FALSE(store->wasReset());
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(texts(store->newContext().fetch({"Region"}), "address"), std::vector<std::string>{"Seeded"});

  // Work goes to the copy, never to the package; an existing file is not seeded again.
  {
    auto context = store->newContext();
    addRegion(context, "Mine", "def", 2, 0);
    ASSERT_EQ(context.save(), std::nullopt);
  }
  store.reset();
  EXPECT_EQ(countRows(*openStore(seed, regionModel()), "Region"), 1u);
  EXPECT_EQ(countRows(*openStore(file, regionModel(), seed), "Region"), 2u);
}

TEST(ObjectStore, MissingSeedGivesAnEmptyStore) {
  TempDir dir;
  auto store = openStore(dir / "Kestrova.sqlite", regionModel(), dir / "no-such-seed.sqlite");
  EXPECT_EQ(countRows(*store, "Region"), 0u);
}

TEST(ObjectStore, UnusableFileIsReplaced) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> spoil;
  };
  const std::vector<Case> cases = {
      {"garbage", [](const auto& file) { writeFile(file, std::string(4096, 'x') + "not a database"); }},
      {"foreign database",
       [](const auto& file) {
         sqlite3* db = nullptr;
         sqlite3_open(file.c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE other (x); INSERT INTO other VALUES (1);", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       }},
  };
  for (const auto& c : cases) {
    for (bool withSeed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (withSeed ? " with seed" : " without seed"));
      TempDir dir;
      const auto seed = dir / "seed.sqlite";
      if (withSeed) makeStoreWithRegions(seed, {"Seeded"});
      const auto file = dir / "Kestrova.sqlite";
      c.spoil(file);

      auto store = openStore(file, regionModel(), withSeed ? seed : std::filesystem::path());
      ASSERT_TRUE(store);
      EXPECT_TRUE(store->wasReset());
      EXPECT_EQ(countRows(*store, "Region"), withSeed ? 1u : 0u);
      auto context = store->newContext();
      addRegion(context, "Fresh", "def", 1, 0);
      EXPECT_EQ(context.save(), std::nullopt);
    }
  }
}

TEST(ObjectStore, GarbageSeedEndsInAnEmptyStore) {
  TempDir dir;
  const auto seed = dir / "seed.sqlite";
  writeFile(seed, std::string(2048, '\x7f'));
  auto store = openStore(dir / "Kestrova.sqlite", regionModel(), seed);
  ASSERT_TRUE(store);
  EXPECT_TRUE(store->wasReset());
  EXPECT_EQ(countRows(*store, "Region"), 0u);
}

TEST(ObjectStore, LightChangesOfTheModelKeepTheRows) {
  TempDir dir;
  const auto file = dir / "Kestrova.sqlite";
  ObjectModel older({{"Account",
                      {{"accountUid", AttributeType::kText, false},
                       {"isActive", AttributeType::kBoolean},
                       {"retired", AttributeType::kText}}}});
  {
    auto store = openStore(file, older);
    auto context = store->newContext();
    for (const char* uid : {"u1", "u2"}) {
      auto account = context.insert("Account");
      account->setValue("accountUid", uid);
      account->setValue("isActive", std::string(uid) == "u2");
    }
    ASSERT_EQ(context.save(), std::nullopt);
  }
  ObjectModel newer({{"Account",
                      {{"accountUid", AttributeType::kText, false},
                       {"isActive", AttributeType::kBoolean, false, false},  // now required, with a default
                       {"hasPassword", AttributeType::kBoolean},             // new optional
                       {"tries", AttributeType::kInteger16, false, 5}}},     // new required with default
                     {"FocusImage", {{"url", AttributeType::kText}}}});      // new entity
  auto store = openStore(file, newer);
  EXPECT_FALSE(store->wasReset());
  auto context = store->newContext();
  auto accounts = context.fetch({"Account", {}, {{"accountUid", true}}});
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_EQ(accounts[0]->value("accountUid"), "u1");
  EXPECT_EQ(accounts[0]->value("isActive"), false);
  EXPECT_EQ(accounts[1]->value("isActive"), true);
  EXPECT_TRUE(accounts[0]->value("hasPassword").is_null());
  EXPECT_EQ(accounts[0]->value("tries"), 5);
  {
    // The dropped attribute's column is gone from the file too.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM pragma_table_info('Account') WHERE name = 'retired'", -1,
                       &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
  }
  EXPECT_TRUE(accounts[1]->setValue("hasPassword", true));
  context.insert("FocusImage")->setValue("url", "http://x/1.png");
  EXPECT_EQ(context.save(), std::nullopt);
  store.reset();

  // And once more with the same model: nothing to do, everything there.
  store = openStore(file, newer);
  EXPECT_EQ(store->newContext().fetch({"Account", Predicate::equals("hasPassword", true)}).size(), 1u);
  EXPECT_EQ(countRows(*store, "FocusImage"), 1u);
}

TEST(ObjectStore, ChangesThatCannotMigrateStartAgain) {
  struct Case {
    const char* name;
    kit::AttributeDescription changed;
  };
  const std::vector<Case> cases = {
      {"type changed", {"addressId", AttributeType::kText}},
      {"new required without default", {"zip", AttributeType::kText, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto file = dir / "Kestrova.sqlite";
    makeStoreWithRegions(file, {"Old"});
    auto entity = regionEntity();
    std::erase_if(entity.attributes, [&](const auto& a) { return a.name == c.changed.name; });
    entity.attributes.push_back(c.changed);
    auto store = openStore(file, ObjectModel({entity}));
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->wasReset());
    EXPECT_EQ(countRows(*store, "Region"), 0u);
  }
}

TEST(ObjectStore, InvalidModelIsRefusedWithoutTouchingTheFile) {
  TempDir dir;
  using Entities = std::vector<kit::EntityDescription>;
  const std::vector<Entities> models = {
      {{"Bad Name", {}}},     {{"A", {{"x\"y", AttributeType::kText}}}},
      {{"A", {}}, {"a", {}}}, {{"A", {{"n", AttributeType::kInteger16, true, "text default"}}}},
      {{"_hidden", {}}},
  };
  for (const auto& model : models) {
    StoreError error{};
    EXPECT_EQ(ObjectStore::open(dir / "s.sqlite", ObjectModel(model), {}, &error), nullptr);
    EXPECT_EQ(error.code, kit::kStoreInvalidModel);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "s.sqlite"));
}

// Holds the database's exclusive lock from a second connection, as another writer would.
class ExclusiveLock {
 public:
  explicit ExclusiveLock(const std::filesystem::path& file) {
    sqlite3_open(file.c_str(), &db_);
    ok_ = sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~ExclusiveLock() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }
  bool ok() const { return ok_; }

 private:
  sqlite3* db_ = nullptr;
  bool ok_ = false;
};

TEST(ObjectStore, FailedSaveSaysWhyAndKeepsTheWork) {
  TempDir dir;
  const auto file = dir / "Kestrova.sqlite";
  makeStoreWithRegions(file, {"Kept"});
  auto store = openStore(file, regionModel());
  auto context = store->newContext();
  addRegion(context, "New", "def", 2, 0);
  auto kept = context.fetch({"Region"});
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_TRUE(kept[0]->setValue("address", "Renamed"));
  {
    ExclusiveLock lock(file);
    ASSERT_TRUE(lock.ok());
    auto error = context.save();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, kit::kStoreWriteFailed);
    EXPECT_NE(error->localizedDescription.find("locked"), std::string::npos) << error->localizedDescription;
    EXPECT_TRUE(context.hasChanges());
  }
  EXPECT_EQ(texts(store->newContext().fetch({"Region"}), "address"), std::vector<std::string>{"Kept"});
  EXPECT_EQ(context.save(), std::nullopt);  // the same work, once the file is free again
  EXPECT_EQ(texts(store->newContext().fetch({"Region"}), "address"),
            (std::vector<std::string>{"Renamed", "New"}));
}

TEST(ObjectStore, RequiredAttributeWithoutValueFailsTheWholeSave) {
  TempDir dir;
  auto store = openStore(dir / "s.sqlite", allTypesModel());
  auto context = store->newContext();
  addRegion(context, "Fine", "def", 1, 0);
  auto broken = context.insert("Region");
  EXPECT_TRUE(broken->setValue("addressId", nullptr));
  auto error = context.save();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, kit::kStoreValidationFailed);
  EXPECT_EQ(error->localizedDescription, "Region.addressId is required");
  EXPECT_EQ(countRows(*store, "Region"), 0u);

  EXPECT_TRUE(context.deleteObject(broken));
  EXPECT_EQ(context.save(), std::nullopt);
  EXPECT_EQ(countRows(*store, "Region"), 1u);
}

TEST(ObjectStore, BusyFileIsNotMistakenForABrokenOne) {
  TempDir dir;
  const auto file = dir / "Kestrova.sqlite";
  makeStoreWithRegions(file, {"Precious"});
  {
    ExclusiveLock lock(file);
    ASSERT_TRUE(lock.ok());
    StoreError error{};
    EXPECT_EQ(ObjectStore::open(file, regionModel(), {}, &error), nullptr);
    EXPECT_EQ(error.code, kit::kStoreOpenFailed);
  }
  EXPECT_EQ(countRows(*openStore(file, regionModel()), "Region"), 1u);
}

TEST(ObjectStore, ContextsOnSeveralThreadsShareOneStore) {
  TempDir dir;
  auto store = openStore(dir / "s.sqlite", allTypesModel());
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 10; ++round) {
        auto context = store->newContext();
        for (int i = 0; i < 5; ++i) addRegion(context, "r", "def", t, 0);
        if (context.save()) ++failures;
        if (context.fetch({"Region", Predicate::equals("addressId", t)}).size() != size_t(5 * (round + 1)))
          ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(countRows(*store, "Region"), 200u);
}

TEST(ObjectStore, ObjectsLeftBehindByAContextAreInert) {
  TempDir dir;
  auto store = openStore(dir / "s.sqlite", allTypesModel());
  kit::ObjectRef orphan;
  {
    auto context = store->newContext();
    addRegion(context, "A", "def", 1, 0);
    ASSERT_EQ(context.save(), std::nullopt);
    orphan = context.fetch({"Region"})[0];
  }
  EXPECT_FALSE(orphan->setValue("address", "B"));
  auto other = store->newContext();
  EXPECT_FALSE(other.deleteObject(orphan));
  EXPECT_EQ(orphan->value("address"), "A");
}

}  // namespace
