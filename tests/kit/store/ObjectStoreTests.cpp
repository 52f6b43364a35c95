/*
 * Exercises the object store end to end on real SQLite files in temporary directories. It covers
 * typed attributes and their checks, and fetches with predicates, sorts and limits, run both on a
 * context's unsaved work and on saved rows. It also covers saving, rollback and validation.
 * Opening is tested for seeding from a packaged copy, light migrations, resets that move unusable
 * files aside, and refusal of invalid models. The rest covers locking: FlakyLocks and
 * CountedSleeps are SQLite file-system layers that refuse locks or count sleeps, LockHolder and
 * forked processes hold the file from outside, and BusyStores must let each stretch of busy
 * waiting run out once.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <thread>

#include "kit/foundation/BusyStores.h"
#include "kit/store/ObjectStore.h"
#include "support/LockHolder.h"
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

// Three required integers with a default of 0 and two optional texts. As the entries here and
// below show, a third field of false makes an attribute required and a fourth field gives its
// default.
kit::EntityDescription regionEntity() {
  return {"Region",
          {{"address", AttributeType::kText},
           {"fatherAddress", AttributeType::kText},
           {"addressId", AttributeType::kInteger32, false, 0},
           {"fatherId", AttributeType::kInteger32, false, 0},
           {"index", AttributeType::kInteger16, false, 0}}};
}

// One attribute of each type, plus a required flag and an optional text with defaults, beside the
// region entity, so one file serves both kinds of test.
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

// A short busy time-out: tests that hold a lock on purpose should not wait long for it.
constexpr std::chrono::milliseconds kShortWait{50};

// Opens with the short busy time-out. A failure is reported through a non-fatal expectation with
// the store's own description, and the null pointer still goes back to the caller.
std::shared_ptr<ObjectStore> openStore(const std::filesystem::path& file, ObjectModel model,
                                       const std::filesystem::path& seed = {}) {
  StoreError error{};
  auto store = ObjectStore::open(file, std::move(model), seed, &error, kShortWait);
  EXPECT_TRUE(store) << error.localizedDescription;
  return store;
}

// Reads one attribute from each object in order. Strings come back as they are and any other value
// as its dumped text, so a missing or wrongly typed value still shows in a failed comparison.
std::vector<std::string> texts(const std::vector<kit::ObjectRef>& objects, const std::string& attribute) {
  std::vector<std::string> out;
  for (const auto& object : objects) {
    auto value = object->value(attribute);
    out.push_back(value.is_string() ? value.get<std::string>() : value.dump());
  }
  return out;
}

// Returns void because gtest's fatal ASSERT works only in such functions; the index attribute is
// left at its default.
void addRegion(kit::StoreContext& context, const std::string& name, const std::string& father, int id,
               int fatherId) {
  auto object = context.insert("Region");
  ASSERT_TRUE(object);
  EXPECT_TRUE(object->setValue("address", name));
  EXPECT_TRUE(object->setValue("fatherAddress", father));
  EXPECT_TRUE(object->setValue("addressId", id));
  EXPECT_TRUE(object->setValue("fatherId", fatherId));
}

// Uses a fresh context, so only saved rows count. The error is not checked, and a failed fetch
// counts as zero.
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
    // Non-ASCII text and both quote characters must come back unchanged.
    EXPECT_TRUE(sample->setValue("text", "北京 \"quoted\" 'single'"));
    // The bounds of each integer width: the lowest 16-bit value, the highest 32-bit value and the
    // lowest 64-bit value.
    EXPECT_TRUE(sample->setValue("small", -32768));
    EXPECT_TRUE(sample->setValue("medium", 2147483647));
    EXPECT_TRUE(sample->setValue("large", INT64_MIN));
    EXPECT_TRUE(sample->setValue("ratio", 0.1));
    EXPECT_TRUE(sample->setValue("flag", true));
    EXPECT_TRUE(sample->setValue("when", 1420070400.5));
    EXPECT_TRUE(sample->setValue("blob", blob));
    auto empty = context.insert("Sample");
    // An empty blob, set explicitly, must read back as empty data rather than as no value.
    EXPECT_TRUE(empty->setValue("blob", Value::binary({})));
    EXPECT_TRUE(empty->isInserted());
    EXPECT_EQ(context.save(), std::nullopt);
    // A successful save returns nullopt and turns inserted objects into ordinary saved ones.
    EXPECT_FALSE(sample->isInserted());
    EXPECT_FALSE(context.hasChanges());
  }
  auto store = openStore(file, allTypesModel());
  // Reopening with the same model keeps the file.
  EXPECT_FALSE(store->wasReset());
  auto context = store->newContext();
  auto rows = context.fetch({"Sample"});
  ASSERT_EQ(rows.size(), 2u);
  // An unsorted fetch returns rows in insertion order, so rows[0] is the first object inserted.
  const auto& sample = rows[0];
  EXPECT_EQ(sample->value("text"), "北京 \"quoted\" 'single'");
  EXPECT_EQ(sample->value("small"), -32768);
  EXPECT_EQ(sample->value("medium"), 2147483647);
  EXPECT_EQ(sample->value("large"), INT64_MIN);
  // An exact comparison: the double must round-trip bit for bit.
  EXPECT_EQ(sample->value("ratio"), 0.1);
  EXPECT_EQ(sample->value("flag"), true);
  EXPECT_EQ(sample->value("when"), 1420070400.5);
  EXPECT_EQ(sample->value("blob"), blob);
  EXPECT_EQ(sample->value("label"), "none");
  EXPECT_TRUE(rows[1]->value("text").is_null());
  EXPECT_EQ(rows[1]->value("blob"), Value::binary({}));  // empty data is not lost as "unset"

  // Changes and deletions persist as well.
  EXPECT_TRUE(sample->setValue("text", "changed"));
  // The change and the deletion go in one save; afterwards a fresh context finds just the changed
  // row.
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
  // 40000 lies above the 16-bit maximum of 32767.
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
  // A whole double is accepted for an integer attribute and reads back as the integer 3.
  EXPECT_EQ(sample->value("large"), 3);
  // Inserting into an entity the model lacks gives a null object.
  EXPECT_EQ(context.insert("NoSuchEntity"), nullptr);
}

// A small region table; `index` keeps the order of insertion so tie-breaking is visible.
void fillRegions(kit::StoreContext& context) {
  // Five top-level rows have fatherId 0, and the three cities point at Hebei through fatherId 13.
  // The two spellings of the capital get addressIds 11 and 10, so an ascending sort puts the
  // lower-case one first.
  addRegion(context, "Beijing", "def", 11, 0);
  addRegion(context, "Tianjin", "def", 12, 0);
  addRegion(context, "Hebei", "def", 13, 0);
  addRegion(context, "Shijiazhuang", "Hebei", 1, 13);
  addRegion(context, "Tangshan", "Hebei", 2, 13);
  addRegion(context, "beijing", "def", 10, 0);  // lower case: differs from "Beijing" under like
  addRegion(context, "Baoding", "Hebei", 6, 13);
  addRegion(context, "Shanghai", "def", 31, 0);
}

// One fetch against the region table. An empty predicate matches every row, an empty sort keeps
// insertion order, and a nullopt limit returns everything. expected lists the addresses in the
// order they must come.
struct FetchCase {
  const char* name;
  Predicate predicate;
  std::vector<kit::SortKey> sort;
  std::optional<size_t> limit;
  std::vector<std::string> expected;
};

// Built afresh on each call so the same cases run against the unsaved table and the saved one.
// Like patterns must match the whole value: * stands for any run of characters and ? for exactly
// one. The third argument of like asks for a case-insensitive match.
std::vector<FetchCase> fetchCases() {
  // Worked cases: T?a* matches Tianjin (T, one character, a) but not Tangshan, whose third letter
  // is n. TwoSortKeys compares fatherAddress by bytes, so Hebei (H is 0x48) sorts before def (d is
  // 0x64). Hebei's cities come first by addressId descending, 6, 2, 1, then the def rows 31, 13,
  // 12, 11, 10. Limit takes the first two of the descending provinces, 31 and 13.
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
  // Its rows stay unsaved for the first loop, so that loop checks the in-memory evaluation of
  // predicates and sorts.
  auto unsaved = store->newContext();
  fillRegions(unsaved);
  // Unsaved, the context answers from its own work; saved, a fresh context answers from SQLite.
  for (const auto& c : fetchCases()) {
    StoreError error{};
    // The error stays empty on success; on failure its text follows the case name in the report.
    EXPECT_EQ(texts(unsaved.fetch({"Region", c.predicate, c.sort, c.limit}, &error), "address"), c.expected)
        << c.name << " (unsaved) " << error.localizedDescription;
  }
  // A failed save would make the second loop meaningless, so it stops the test here.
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
  // Changes Hebei's addressId from 13 to 1 in this context only.
  EXPECT_TRUE(hebei[0]->setValue("addressId", 1));
  auto tianjin = context.fetch({"Region", Predicate::equals("address", "Tianjin")});
  EXPECT_TRUE(context.deleteObject(tianjin[0]));
  addRegion(context, "Chongqing", "def", 50, 0);

  // Worked: Hebei is now at 1, Tianjin is deleted and Chongqing is added at 50. The provinces sort
  // as Hebei 1, beijing 10, Beijing 11, Shanghai 31, Chongqing 50, and the limit of 3 keeps the
  // first three. The file still has beijing 10, Beijing 11, Tianjin 12.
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

  // Rollback discards the change, the deletion and the insertion, and objects already handed out
  // show their saved state again.
  context.rollback();
  EXPECT_FALSE(context.hasChanges());
  EXPECT_EQ(hebei[0]->value("addressId"), 13);
  EXPECT_FALSE(tianjin[0]->isDeleted());
  // Eight rows, as fillRegions saved them; nothing from this context reached the file.
  EXPECT_EQ(countRows(*store, "Region"), 8u);
}

TEST(ObjectStore, QuotesInValuesMatchOnlyThemselves) {
  TempDir dir;
  auto store = openStore(dir / "s.sqlite", allTypesModel());
  // Quote characters and SQL text in values must be treated as data, both when saved and when
  // matched.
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
    // None of these names holds * or ?, so like acts as a whole-value match here too.
    EXPECT_EQ(texts(context.fetch({"Region", Predicate::like("address", name) &&
                                                 Predicate::like("fatherAddress", "def")}),
                    "address"),
              std::vector<std::string>{name});
  }
  // Equality is on the whole value: x does not match the value that merely begins with it.
  EXPECT_TRUE(store->newContext().fetch({"Region", Predicate::equals("address", "x")}).empty());
  // The row count shows that every value was stored as data and that the table is still there.
  EXPECT_EQ(countRows(*store, "Region"), names.size());
}

TEST(ObjectStore, BadRequestsAreReportedNotRun) {
  TempDir dir;
  auto store = openStore(dir / "s.sqlite", allTypesModel());
  // The requests use an unknown entity, an unknown attribute, text compared with an integer, like
  // on an integer, and a sort on an unknown attribute. Each must give no rows and
  // kStoreInvalidRequest.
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

// Every row gets addressId 1, so names are the only thing that tells rows apart.
void makeStoreWithRegions(const std::filesystem::path& file, const std::vector<std::string>& names) {
  auto store = openStore(file, regionModel());
  auto context = store->newContext();
  for (const auto& name : names) addRegion(context, name, "def", 1, 0);
  ASSERT_EQ(context.save(), std::nullopt);
}

TEST(ObjectStore, MissingFileIsCopiedFromTheSeed) {
  TempDir dir;
  // The seed sits in its own directory, as a packaged copy would; the target's directory is not
  // made beforehand.
  const auto seed = dir / "package" / "Kestrova.sqlite";
  std::filesystem::create_directories(seed.parent_path());
  makeStoreWithRegions(seed, {"Seeded"});
  const auto file = dir / "Documents" / "Kestrova.sqlite";

  auto store = openStore(file, regionModel(), seed);
  EXPECT_FALSE(store->wasReset());
  // The open made the missing directory and the file.
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(texts(store->newContext().fetch({"Region"}), "address"), std::vector<std::string>{"Seeded"});

  // Work goes to the copy, never to the package; an existing file is not seeded again.
  {
    auto context = store->newContext();
    addRegion(context, "Mine", "def", 2, 0);
    ASSERT_EQ(context.save(), std::nullopt);
  }
  // Drops the store before the seed and the copy are opened again.
  store.reset();
  // The seed still has its one row, and the copy has two: it was not replaced by the seed again.
  EXPECT_EQ(countRows(*openStore(seed, regionModel()), "Region"), 1u);
  EXPECT_EQ(countRows(*openStore(file, regionModel(), seed), "Region"), 2u);
}

// Seed copies left half-written by openers killed mid-way (of processes gone, or of this one) are
// removed at the next open, whether the file is seeded then or already there; other files stay.
TEST(ObjectStore, SeedCopiesLeftByAKilledOpenerAreRemovedAtOpen) {
  TempDir dir;
  const auto seed = dir / "package" / "Kestrova.sqlite";
  std::filesystem::create_directories(seed.parent_path());
  makeStoreWithRegions(seed, {"Seeded"});
  const auto file = dir / "Documents" / "Kestrova.sqlite";
  std::filesystem::create_directories(file.parent_path());
  const std::string own = std::to_string(::getpid());
  // In the first round the target is missing and gets seeded; in the second it is already there
  // from the first round.
  for (const bool exists : {false, true}) {
    SCOPED_TRACE(exists);
    // Both names follow the pattern file.seed-<process>-<number>: one with process number 999999,
    // and one with this process's own id.
    const std::vector<std::filesystem::path> left = {file.string() + ".seed-999999-1",
                                                     file.string() + ".seed-" + own + "-77"};
    for (const auto& path : left) std::ofstream(path) << std::string(4096, 'h');
    // Carries the same suffix under another store's name, so it must be left where it is.
    const auto unrelated = dir / "Documents" / "Other.sqlite.seed-999999-1";
    std::ofstream(unrelated) << "not ours";

    auto store = openStore(file, regionModel(), seed);
    ASSERT_TRUE(store);
    EXPECT_EQ(std::filesystem::exists(file), true);
    for (const auto& path : left) EXPECT_FALSE(std::filesystem::exists(path)) << path;
    EXPECT_TRUE(std::filesystem::exists(unrelated));
    // The open still gives the seeded content.
    EXPECT_EQ(texts(store->newContext().fetch({"Region"}), "address"), std::vector<std::string>{"Seeded"});
  }
}

// A seed path that does not exist gives an empty store rather than a failed open.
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
  // Spoils the file in two ways: bytes that are not a database, and a valid SQLite database with
  // an unrelated table.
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
      // With a seed, the reset store starts from the seed's one row; without one, it starts from
      // nothing.
      if (withSeed) makeStoreWithRegions(seed, {"Seeded"});
      const auto file = dir / "Kestrova.sqlite";
      c.spoil(file);

      // An empty path means no seed.
      auto store = openStore(file, regionModel(), withSeed ? seed : std::filesystem::path());
      ASSERT_TRUE(store);
      EXPECT_TRUE(store->wasReset());
      EXPECT_EQ(countRows(*store, "Region"), withSeed ? 1u : 0u);
      auto context = store->newContext();
      addRegion(context, "Fresh", "def", 1, 0);
      // The reset store takes new work.
      EXPECT_EQ(context.save(), std::nullopt);
    }
  }
}

TEST(ObjectStore, GarbageSeedEndsInAnEmptyStore) {
  TempDir dir;
  const auto seed = dir / "seed.sqlite";
  // 2048 bytes that are not a database.
  writeFile(seed, std::string(2048, '\x7f'));
  auto store = openStore(dir / "Kestrova.sqlite", regionModel(), seed);
  ASSERT_TRUE(store);
  // The copy made from such a seed is unusable, so the open resets it and reports that it did.
  EXPECT_TRUE(store->wasReset());
  EXPECT_EQ(countRows(*store, "Region"), 0u);
}

TEST(ObjectStore, LightChangesOfTheModelKeepTheRows) {
  TempDir dir;
  const auto file = dir / "Kestrova.sqlite";
  // The older model has an optional attribute, retired, that the newer model drops.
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
      // u1 gets false and u2 gets true.
      account->setValue("isActive", std::string(uid) == "u2");
    }
    ASSERT_EQ(context.save(), std::nullopt);
  }
  // Besides the changes noted on each line, retired is gone, which must drop its column.
  ObjectModel newer({{"Account",
                      {{"accountUid", AttributeType::kText, false},
                       {"isActive", AttributeType::kBoolean, false, false},  // now required, with a default
                       {"hasPassword", AttributeType::kBoolean},             // new optional
                       {"tries", AttributeType::kInteger16, false, 5}}},     // new required with default
                     {"FocusImage", {{"url", AttributeType::kText}}}});      // new entity
  auto store = openStore(file, newer);
  // Every change here is light, so the rows migrate instead of the file being reset.
  EXPECT_FALSE(store->wasReset());
  auto context = store->newContext();
  auto accounts = context.fetch({"Account", {}, {{"accountUid", true}}});
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_EQ(accounts[0]->value("accountUid"), "u1");
  EXPECT_EQ(accounts[0]->value("isActive"), false);
  EXPECT_EQ(accounts[1]->value("isActive"), true);
  EXPECT_TRUE(accounts[0]->value("hasPassword").is_null());
  // The new required attribute is filled with its default of 5 for rows made before it existed.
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
  // Releases the store so the migrated file is opened afresh below.
  store.reset();

  // And once more with the same model: nothing to do, everything there.
  store = openStore(file, newer);
  // hasPassword, set on u2 after the migration, survived, and so did the new entity's row.
  EXPECT_EQ(store->newContext().fetch({"Account", Predicate::equals("hasPassword", true)}).size(), 1u);
  EXPECT_EQ(countRows(*store, "FocusImage"), 1u);
}

TEST(ObjectStore, ChangesThatCannotMigrateStartAgain) {
  struct Case {
    const char* name;
    kit::AttributeDescription changed;
  };
  // Changing an attribute's type, or adding a required attribute without a default for old rows,
  // makes the old rows unusable. Either way the store is reset to empty.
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
    // Removes the attribute of the same name, if there is one, and appends the changed one; for
    // zip nothing is removed.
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
  // Refused models: a name with a space, an attribute name with a double quote, two entities
  // differing only in case, a text default on a 16-bit integer, and a name starting with an
  // underscore.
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
  // The refusal happens before the file is created.
  EXPECT_FALSE(std::filesystem::exists(dir / "s.sqlite"));
}

// Holds the database's exclusive lock from a second connection, as another writer would.
class ExclusiveLock {
 public:
  // BEGIN EXCLUSIVE takes SQLite's exclusive lock at once; ok() is false if it could not.
  explicit ExclusiveLock(const std::filesystem::path& file) {
    sqlite3_open(file.c_str(), &db_);
    ok_ = sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  // Rolling back ends the transaction and gives up the lock before the connection closes.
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
  // Insertion order puts the saved row Kept first and the unsaved New second.
  auto kept = context.fetch({"Region"});
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_TRUE(kept[0]->setValue("address", "Renamed"));
  {
    ExclusiveLock lock(file);
    ASSERT_TRUE(lock.ok());
    // The save fails while the other connection holds the lock, and the message says the file was
    // locked.
    auto error = context.save();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, kit::kStoreWriteFailed);
    EXPECT_NE(error->localizedDescription.find("locked"), std::string::npos) << error->localizedDescription;
    // The context keeps both the rename and the insertion for another save.
    EXPECT_TRUE(context.hasChanges());
  }
  // Nothing reached the file.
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
  // Setting null is accepted at once; the required check happens only at save.
  EXPECT_TRUE(broken->setValue("addressId", nullptr));
  auto error = context.save();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, kit::kStoreValidationFailed);
  // The message names the entity and the attribute.
  EXPECT_EQ(error->localizedDescription, "Region.addressId is required");
  // The valid row was not saved either: the save is all or nothing.
  EXPECT_EQ(countRows(*store, "Region"), 0u);

  // Deleting the unsaved broken object takes it out of the save, which then succeeds with the
  // valid row.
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
    // Failing with kStoreOpenFailed, rather than resetting, leaves the held file as it was.
    EXPECT_EQ(ObjectStore::open(file, regionModel(), {}, &error, kShortWait), nullptr);
    EXPECT_EQ(error.code, kit::kStoreOpenFailed);
  }
  // Once the lock is gone, the row is still there.
  EXPECT_EQ(countRows(*openStore(file, regionModel()), "Region"), 1u);
}

TEST(ObjectStore, ContextsOnSeveralThreadsShareOneStore) {
  TempDir dir;
  auto store = openStore(dir / "s.sqlite", allTypesModel());
  std::vector<std::thread> threads;
  // Atomic because all four threads add to it.
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 10; ++round) {
        auto context = store->newContext();
        // Each thread writes addressId t, so it can count its own rows apart from the other
        // threads' rows.
        for (int i = 0; i < 5; ++i) addRegion(context, "r", "def", t, 0);
        if (context.save()) ++failures;
        // Worked: after round r this thread has saved 5 * (r + 1) rows, such as 15 after round 2;
        // fewer would mean a lost save.
        if (context.fetch({"Region", Predicate::equals("addressId", t)}).size() != size_t(5 * (round + 1)))
          ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  // 4 threads, 10 rounds and 5 rows each: 200 rows.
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
    // The object outlives the context that fetched it.
    orphan = context.fetch({"Region"})[0];
  }
  // Once its context is gone, the object refuses changes and another context cannot delete it.
  EXPECT_FALSE(orphan->setValue("address", "B"));
  auto other = store->newContext();
  EXPECT_FALSE(other.deleteObject(orphan));
  EXPECT_EQ(orphan->value("address"), "A");
}

}  // namespace

// A file system layer over SQLite's own that can make locks unavailable, as when another process
// takes the file between two of our reads. Installed as the default while it lives.
class FlakyLocks {
 public:
  // Copies the default file system and registers the copy as the new default under another name.
  // Each file it opens carries a File header followed by the real file object, so szOsFile is
  // sizeof(File) plus the real layer's size. Members not replaced below, such as sleep and time,
  // stay the real layer's own.
  FlakyLocks() {
    real_ = sqlite3_vfs_find(nullptr);
    vfs_ = *real_;
    vfs_.zName = "kestrova-flaky-locks";
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.pAppData = this;
    vfs_.xOpen = &FlakyLocks::open;
    // Name-level calls go straight to the real layer with its own sqlite3_vfs pointer.
    vfs_.xDelete = [](sqlite3_vfs* v, const char* name, int syncDir) {
      return self(v)->real_->xDelete(self(v)->real_, name, syncDir);
    };
    vfs_.xAccess = [](sqlite3_vfs* v, const char* name, int flags, int* out) {
      return self(v)->real_->xAccess(self(v)->real_, name, flags, out);
    };
    vfs_.xFullPathname = [](sqlite3_vfs* v, const char* name, int size, char* out) {
      return self(v)->real_->xFullPathname(self(v)->real_, name, size, out);
    };
    // Version 1 holds only the members set below, so SQLite calls none of the shared-memory or
    // memory-map members of later versions for these files.
    methods_ = {};
    methods_.iVersion = 1;
    // Clears pMethods once the real file is closed, so the slot no longer reads as an open file.
    methods_.xClose = [](sqlite3_file* f) {
      const int rc = inner(f)->pMethods->xClose(inner(f));
      f->pMethods = nullptr;
      return rc;
    };
    methods_.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
      return inner(f)->pMethods->xRead(inner(f), b, n, o);
    };
    methods_.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
      return inner(f)->pMethods->xWrite(inner(f), b, n, o);
    };
    methods_.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
      return inner(f)->pMethods->xTruncate(inner(f), size);
    };
    methods_.xSync = [](sqlite3_file* f, int flags) { return inner(f)->pMethods->xSync(inner(f), flags); };
    methods_.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
      return inner(f)->pMethods->xFileSize(inner(f), size);
    };
    // Worked: after refuse(2, 3) the first two granted locks pass, the next three calls return
    // SQLITE_BUSY without reaching the real layer, and then locks pass again. With refusals of -1
    // the counter never drops, so every later call is refused. Only locks that the real layer
    // grants count toward granted_, and every file this layer opened shares the counters.
    methods_.xLock = [](sqlite3_file* f, int level) {
      FlakyLocks& layer = *reinterpret_cast<File*>(f)->layer;
      if (layer.refuseAfter_ >= 0 && layer.granted_ >= layer.refuseAfter_ && layer.refusalsLeft_ != 0) {
        if (layer.refusalsLeft_ > 0) --layer.refusalsLeft_;
        ++layer.refused_;
        return SQLITE_BUSY;
      }
      const int rc = inner(f)->pMethods->xLock(inner(f), level);
      if (rc == SQLITE_OK) ++layer.granted_;
      return rc;
    };
    methods_.xUnlock = [](sqlite3_file* f, int level) {
      return inner(f)->pMethods->xUnlock(inner(f), level);
    };
    methods_.xCheckReservedLock = [](sqlite3_file* f, int* out) {
      return inner(f)->pMethods->xCheckReservedLock(inner(f), out);
    };
    methods_.xFileControl = [](sqlite3_file* f, int op, void* arg) {
      return inner(f)->pMethods->xFileControl(inner(f), op, arg);
    };
    methods_.xSectorSize = [](sqlite3_file* f) { return inner(f)->pMethods->xSectorSize(inner(f)); };
    methods_.xDeviceCharacteristics = [](sqlite3_file* f) {
      return inner(f)->pMethods->xDeviceCharacteristics(inner(f));
    };
    // The 1 makes this layer the default, so connections opened while it lives use it without
    // naming it.
    sqlite3_vfs_register(&vfs_, 1);
  }
  // Connections must be closed before the layer goes, since their files point at its methods_ and
  // at the layer itself.
  ~FlakyLocks() { sqlite3_vfs_unregister(&vfs_); }
  FlakyLocks(const FlakyLocks&) = delete;
  FlakyLocks& operator=(const FlakyLocks&) = delete;

  // From now on: grant `grants` more locks, then refuse the next `refusals` (-1: all) as busy.
  void refuse(int grants, int refusals = -1) {
    // Counts start afresh with each call, so refused() reports only this stretch.
    granted_ = 0;
    refused_ = 0;
    refuseAfter_ = grants;
    refusalsLeft_ = refusals;
  }
  // Leaves the counters as they are, so refused() can still be read afterwards.
  void allow() { refuseAfter_ = -1; }
  int refused() const { return refused_; }

 private:
  // base comes first, so the sqlite3_file pointer SQLite passes in is also a pointer to the File;
  // the real file object lies right after it.
  struct File {
    sqlite3_file base;
    FlakyLocks* layer;
  };
  static FlakyLocks* self(sqlite3_vfs* v) { return static_cast<FlakyLocks*>(v->pAppData); }
  // The real file object starts just past the File header, in the room that szOsFile added.
  static sqlite3_file* inner(sqlite3_file* f) {
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<File*>(f) + 1);
  }
  static int open(sqlite3_vfs* v, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    // pMethods stays null unless the real open produced a file, so SQLite sees nothing to close
    // when that open failed.
    file->base.pMethods = nullptr;
    file->layer = self(v);
    const int rc = self(v)->real_->xOpen(self(v)->real_, name, inner(f), flags, outFlags);
    if (inner(f)->pMethods) file->base.pMethods = &self(v)->methods_;
    return rc;
  }

  sqlite3_vfs* real_;
  sqlite3_vfs vfs_;
  sqlite3_io_methods methods_;
  // Atomic because lock calls may come from any thread that uses a connection.
  std::atomic<int> granted_{0}, refused_{0}, refuseAfter_{-1}, refusalsLeft_{0};
};

// Finds the files named <name>.unusable-... beside the store, sorted by name. A test compares
// aside[i] with the i-th spoiled file, so those names must sort in the order the files were set
// aside.
std::vector<std::filesystem::path> setAsideFiles(const std::filesystem::path& file) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
    if (entry.path().filename().string().starts_with(file.filename().string() + ".unusable-"))
      found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ObjectStore, FileThatTurnsBusyWhileOpeningIsKept) {
  TempDir dir;
  const auto file = dir / "Kestrova.sqlite";
  // The same store, and one a light migration away: opening reads, then writes.
  auto newer = regionEntity();
  newer.attributes.push_back({"zip", AttributeType::kText});
  // Each model gets its own layer, registered while this iteration lives.
  for (const auto& model : {regionModel(), ObjectModel({newer})}) {
    FlakyLocks locks;
    // Another process takes the file after our first, second, ... lock, and keeps it.
    for (int grants = 0; grants < 12; ++grants) {
      SCOPED_TRACE("busy after " + std::to_string(grants) + " locks");
      // Every try starts from a fresh file, made before refusals begin.
      std::filesystem::remove(file);
      makeStoreWithRegions(file, {"Precious"});
      locks.refuse(grants);
      StoreError error{};
      auto store = ObjectStore::open(file, model, {}, &error, kShortWait);
      // Read before allow(), though allow() leaves the count as it is.
      const bool wasBusy = locks.refused() > 0;
      // The checks below must get their locks.
      locks.allow();
      // A failed open is acceptable only when a lock was refused, and it must say the file was
      // locked. A successful open must not have reset the file.
      if (!store) {
        EXPECT_TRUE(wasBusy);
        EXPECT_EQ(error.code, kit::kStoreOpenFailed) << error.localizedDescription;
        EXPECT_NE(error.localizedDescription.find("locked"), std::string::npos) << error.localizedDescription;
      } else {
        EXPECT_FALSE(store->wasReset());
      }
      // Releases the store before the next round removes its file.
      store.reset();
      // Whatever the outcome, no file was set aside and the row is still there.
      EXPECT_TRUE(setAsideFiles(file).empty());
      EXPECT_EQ(texts(openStore(file, model)->newContext().fetch({"Region"}), "address"),
                std::vector<std::string>{"Precious"});
    }
  }
}

TEST(ObjectStore, LockReleasedWithinTheBusyTimeoutIsWaitedFor) {
  TempDir dir;
  const auto file = dir / "Kestrova.sqlite";
  makeStoreWithRegions(file, {"Precious"});
  FlakyLocks locks;
  for (int grants : {0, 1, 2}) {
    SCOPED_TRACE(grants);
    locks.refuse(grants, 3);  // busy three times, then free again
    StoreError error{};
    // Ten seconds leave room for retries, so the open waits out the three refusals instead of
    // failing.
    auto store = ObjectStore::open(file, regionModel(), {}, &error, std::chrono::seconds(10));
    ASSERT_TRUE(store) << error.localizedDescription;
    // Exactly three refusals: the open kept trying until locks were granted again.
    EXPECT_EQ(locks.refused(), 3);
    EXPECT_FALSE(store->wasReset());
    EXPECT_EQ(countRows(*store, "Region"), 1u);

    // Saving waits the same way.
    locks.refuse(0, 3);
    auto context = store->newContext();
    addRegion(context, "More", "def", 2, 0);
    EXPECT_EQ(context.save(), std::nullopt);
    EXPECT_EQ(locks.refused(), 3);
    locks.allow();
    auto rows = store->newContext().fetch({"Region"});
    ASSERT_EQ(rows.size(), 2u);
    // Removes the saved row so the next iteration starts, as this one did, with one row.
    EXPECT_TRUE(context.deleteObject(context.fetch({"Region", Predicate::equals("address", "More")}).at(0)));
    EXPECT_EQ(context.save(), std::nullopt);
  }
}

TEST(ObjectStore, FileLockedByAnotherProcessIsKeptAndOpensOnceFree) {
  TempDir dir;
  const auto file = dir / "Kestrova.sqlite";
  makeStoreWithRegions(file, {"Precious"});
  // locked carries one byte from the child to the parent once the child holds the lock; release
  // carries one byte back to let it go.
  int locked[2], release[2];
  ASSERT_EQ(::pipe(locked), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The other process: take the write lock, say so, hold it until told.
    sqlite3* db = nullptr;
    // 'L' when the lock was taken and 'E' otherwise, so the parent can stop on a child that never
    // locked.
    char byte = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                        sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK
                    ? 'L'
                    : 'E';
    // _exit leaves without running the forked copy's atexit handlers and static destructors, which
    // belong to the parent's test run. Codes 2 and 3 mark a failed write or read on the pipes.
    if (::write(locked[1], &byte, 1) != 1) ::_exit(2);
    if (::read(release[0], &byte, 1) != 1) ::_exit(3);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(locked[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'L');

  StoreError error{};
  // The open fails under the short time-out and says why.
  EXPECT_EQ(ObjectStore::open(file, regionModel(), {}, &error, kShortWait), nullptr);
  EXPECT_EQ(error.code, kit::kStoreOpenFailed);
  EXPECT_NE(error.localizedDescription.find("locked"), std::string::npos) << error.localizedDescription;
  // A locked file was not taken for a broken one.
  EXPECT_TRUE(setAsideFiles(file).empty());

  ASSERT_EQ(::write(release[1], "R", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The child ran to its end.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {locked[0], locked[1], release[0], release[1]}) ::close(fd);

  auto store = openStore(file, regionModel());
  ASSERT_TRUE(store);
  EXPECT_FALSE(store->wasReset());
  EXPECT_EQ(texts(store->newContext().fetch({"Region"}), "address"), std::vector<std::string>{"Precious"});
}

// A hung process holding the opening lock, or the file itself: opening waits the busy time-out once,
// fails and says why; later openings fail at once, without waiting again, and leave the file alone;
// once the holder lets go the store opens as it was.
TEST(ObjectStore, AStoreHeldByAHungProcessIsWaitedForOnceThenFailsAtOnceUntilFree) {
  struct Case {
    std::string name;
    std::string heldSuffix;
    testsupport::LockHolder::Kind kind;
  };
  const Case cases[] = {{"opening lock", ".opening", testsupport::LockHolder::Kind::flock},
                        {"store file", "", testsupport::LockHolder::Kind::sqlite}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto file = dir / "Kestrova.sqlite";
    makeStoreWithRegions(file, {"Precious"});
    // Clears BusyStores so its count of waits that ran out starts at zero for this case.
    kit::BusyStores::resetForTesting();
    {
      testsupport::LockHolder holder(file.string() + c.heldSuffix, c.kind);
      // Five tries under one hold: the first waits the short time-out and the rest fail at once.
      for (int attempt = 0; attempt < 5; ++attempt) {
        StoreError error{};
        EXPECT_EQ(ObjectStore::open(file, regionModel(), {}, &error, kShortWait), nullptr) << attempt;
        EXPECT_EQ(error.code, kit::kStoreOpenFailed) << attempt;
      }
      EXPECT_EQ(kit::BusyStores::waitsRunOut(), 1) << "an opening waited again";
      EXPECT_TRUE(setAsideFiles(file).empty());
      EXPECT_TRUE(holder.release());
    }
    auto store = openStore(file, regionModel());
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->wasReset());
    EXPECT_EQ(texts(store->newContext().fetch({"Region"}), "address"), std::vector<std::string>{"Precious"});
  }
  // Leaves BusyStores clear for later tests.
  kit::BusyStores::resetForTesting();
}

// Whether a thread of this process sleeps in the kernel now (as SQLite does between its tries for a
// file another connection holds).
bool sleeping(pid_t thread) {
  // On Linux this file begins with the number of the system call the thread is blocked in. Any
  // other first field does not read as one of the two sleep calls, and the answer is false.
  std::ifstream syscall("/proc/self/task/" + std::to_string(thread) + "/syscall");
  long number = -1;
  return syscall >> number && (number == SYS_nanosleep || number == SYS_clock_nanosleep);
}

// A read of the store's regions on a worker thread, started by waitForTheFile(): it returns once the
// read sleeps waiting for the file another process holds, with the store's turn in its hands.
struct WorkerRead {
  std::thread thread;
  std::atomic<pid_t> threadId{0};
  // Set only after the read returns. threadId and done are atomic because the main thread polls
  // them.
  std::atomic<bool> done{false};
  std::vector<std::string> read;

  // Joining here keeps a failed ASSERT, which leaves the scope early, from destroying a joinable
  // std::thread, which would end the program.
  ~WorkerRead() {
    if (thread.joinable()) thread.join();
  }

  bool waitForTheFile(const std::shared_ptr<ObjectStore>& store) {
    // The store is captured by value, so it lives as long as the worker does.
    thread = std::thread([this, store] {
      threadId = static_cast<pid_t>(::syscall(SYS_gettid));
      read = texts(store->newContext().fetch({"Region"}), "address");
      done = true;
    });
    bool waiting = false;
    // Polls, yielding between tries, until the worker is seen sleeping or is done; ten million
    // rounds cap the wait. Returns true only for a worker seen sleeping, that is, one held up by
    // the file.
    for (long round = 0; round < 10'000'000 && !waiting && !done; ++round) {
      waiting = threadId != 0 && sleeping(threadId);
      if (!waiting) std::this_thread::yield();
    }
    return waiting;
  }
};

// An open store that another process holds (a hung process). A worker's read, allowed the store's
// whole busy time-out, waits for the file holding the connection: a read on the main thread meanwhile
// waits for it no longer than the main thread's bound. Then the first read waits, on the main thread
// no longer than its bound however long the store's busy time-out, and fails; later reads and saves,
// on any thread, fail at once without waiting again; once the holder lets go the next read gets the
// store, and the store is free again.
TEST(ObjectStore, AnOpenStoreHeldByAHungProcessIsWaitedForOnceThenFailsAtOnceUntilFree) {
  TempDir dir;
  const auto file = dir / "Kestrova.sqlite";
  makeStoreWithRegions(file, {"Precious"});
  testsupport::ManualTime time;  // binds the main run loop to this thread
  // Sets the main thread's bound to 50 ms.
  kit::BusyStores::resetForTesting(std::chrono::milliseconds(50));
  StoreError error{};
  // A minute's busy time-out: only the main thread's bound keeps its waits short.
  auto store = ObjectStore::open(file, regionModel(), {}, &error, std::chrono::minutes(1));
  ASSERT_TRUE(store) << error.localizedDescription;
  {
    // Holds the file as the hung process would, from outside this store's connections.
    testsupport::LockHolder holder(file, testsupport::LockHolder::Kind::sqlite);
    WorkerRead worker;
    ASSERT_TRUE(worker.waitForTheFile(store)) << "the worker's read never waited for the file";
    error = StoreError{};
    // The main-thread read gives up within its own bound and fails as a read.
    EXPECT_TRUE(store->newContext().fetch({"Region"}, &error).empty());
    EXPECT_EQ(error.code, kit::kStoreReadFailed);
    // The worker is still waiting, because its minute is far from over.
    EXPECT_FALSE(worker.done) << "the main thread's read waited as long as the worker's";
    EXPECT_TRUE(holder.release());
    worker.thread.join();
    EXPECT_EQ(worker.read, std::vector<std::string>{"Precious"}) << "the worker's read got the file once let go";
  }
  {
    testsupport::LockHolder holder(file, testsupport::LockHolder::Kind::sqlite);
    // The waits counted so far, from the first block.
    const int waitsBefore = kit::BusyStores::waitsRunOut();
    const auto start = std::chrono::steady_clock::now();
    // Five main-thread reads: the first waits out the bound, and the others fail at once.
    for (int attempt = 0; attempt < 5; ++attempt) {
      error = StoreError{};
      EXPECT_TRUE(store->newContext().fetch({"Region"}, &error).empty()) << attempt;
      EXPECT_EQ(error.code, kit::kStoreReadFailed) << attempt;
    }
    // A save and a read off the main thread fail at once too, though the store's own time-out is a
    // minute.
    std::thread worker([&] {
      auto context = store->newContext();
      addRegion(context, "More", "def", 2, 0);
      const auto failure = context.save();
      EXPECT_TRUE(failure && failure->code == kit::kStoreWriteFailed);
      EXPECT_TRUE(context.fetch({"Region"}).empty());
    });
    worker.join();
    // The bound checked is generous (the figure is 50 ms of waiting in all); a wait of the
    // store's own time-out would be a minute.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(kit::BusyStores::waitsRunOut(), waitsBefore + 1) << "the first read waits, and no read or save after it";
    // The store stays marked busy while the holder lasts.
    EXPECT_TRUE(kit::BusyStores::isBusy(file.string()));
    EXPECT_TRUE(holder.release());
  }
  // The first read after release gets the store and clears the busy mark.
  EXPECT_EQ(texts(store->newContext().fetch({"Region"}), "address"), std::vector<std::string>{"Precious"});
  EXPECT_FALSE(kit::BusyStores::isBusy(file.string())) << "free again once got";
  auto context = store->newContext();
  addRegion(context, "More", "def", 2, 0);
  EXPECT_EQ(context.save(), std::nullopt);
  kit::BusyStores::resetForTesting();
}

// A worker's read that waits for the file (another process holds it) keeps the store's turn all the
// while. The main thread's reads meanwhile wait for the turn once, within their bound, and then fail
// at once without waiting again; once the worker is done the next read gets the turn, and a later
// worker's turn is waited for again.
TEST(ObjectStore, MainThreadReadsWaitForAWorkersTurnOnceWhileItLasts) {
  TempDir dir;
  const auto file = dir / "Kestrova.sqlite";
  makeStoreWithRegions(file, {"Precious"});
  testsupport::ManualTime time;  // binds the main run loop to this thread
  kit::BusyStores::resetForTesting(std::chrono::milliseconds(50));
  StoreError error{};
  auto store = ObjectStore::open(file, regionModel(), {}, &error, std::chrono::minutes(1));
  ASSERT_TRUE(store) << error.localizedDescription;
  // Two stretches, each with a new worker and a new hold, so the count of waits that ran out goes
  // 1, then 2.
  for (int stretch = 1; stretch <= 2; ++stretch) {
    SCOPED_TRACE(stretch);
    testsupport::LockHolder holder(file, testsupport::LockHolder::Kind::sqlite);
    WorkerRead worker;
    ASSERT_TRUE(worker.waitForTheFile(store)) << "the worker's read never waited for the file";
    // Three reads per stretch; only the first one waits.
    for (int attempt = 0; attempt < 3; ++attempt) {
      error = StoreError{};
      EXPECT_TRUE(store->newContext().fetch({"Region"}, &error).empty()) << attempt;
      EXPECT_EQ(error.code, kit::kStoreReadFailed) << attempt;
    }
    EXPECT_FALSE(worker.done);
    EXPECT_EQ(kit::BusyStores::waitsRunOut(), stretch) << "the main thread waited for the same turn again";
    EXPECT_TRUE(holder.release());
    worker.thread.join();
    EXPECT_EQ(worker.read, std::vector<std::string>{"Precious"});
    EXPECT_EQ(texts(store->newContext().fetch({"Region"}), "address"), std::vector<std::string>{"Precious"})
        << "the turn, once free, is taken";
  }
  kit::BusyStores::resetForTesting();
}

// SQLite's waits for a file another connection holds, counted instead of slept: what a connection was
// told to wait shows, at once, as the sleeps it asks for.
class CountedSleeps {
 public:
  // Copies the default layer, replaces only sleep, and registers the copy as the new default.
  CountedSleeps() {
    vfs_ = *sqlite3_vfs_find(nullptr);
    vfs_.zName = "kestrova-counted-sleeps";
    // Adds the requested time and returns it at once as the time slept. The lambda captures
    // nothing, so it converts to the plain function pointer SQLite needs; that is why slept_ is
    // static.
    vfs_.xSleep = [](sqlite3_vfs*, int microseconds) {
      slept_ += microseconds;
      return microseconds;
    };
    // Each layer starts the count at zero.
    slept_ = 0;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~CountedSleeps() { sqlite3_vfs_unregister(&vfs_); }
  CountedSleeps(const CountedSleeps&) = delete;
  CountedSleeps& operator=(const CountedSleeps&) = delete;

  std::chrono::milliseconds slept() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::microseconds(slept_.load()));
  }

 private:
  sqlite3_vfs vfs_;
  static inline std::atomic<long long> slept_{0};
};

// Runs `then` on another thread once `thread` waits (sleeps between its tries for a lock); false when
// it never did.
class OnceWaiting {
 public:
  // The worker polls thread for up to ten million rounds, then runs then() whether or not it saw a
  // wait, so the waiting thread is let go either way.
  OnceWaiting(pid_t thread, std::function<void()> then)
      : worker_([this, thread, then = std::move(then)] {
          for (long round = 0; round < 10'000'000 && !waited_; ++round) {
            waited_ = sleeping(thread);
            if (!waited_) std::this_thread::yield();
          }
          then();
        }) {}
  ~OnceWaiting() { join(); }
  // May be called again; the destructor does so after an explicit join.
  bool join() {
    if (worker_.joinable()) worker_.join();
    return waited_;
  }

 private:
  // Declared before worker_ so it is built before the thread starts using it.
  std::atomic<bool> waited_{false};
  std::thread worker_;
};

// A main-thread opening whose time went mostly to the opening lock, held by a hung opener that lets go
// late, waits for the file held by another process only what is left of its time, not a wait of its
// own; it fails and counts as one wait that ran out. The opening's time runs on the app clock.
TEST(ObjectStore, AnOpeningWaitsForTheOpeningLockAndTheFileWithinOneBound) {
  TempDir dir;
  const auto file = dir / "Kestrova.sqlite";
  makeStoreWithRegions(file, {"Precious"});
  testsupport::ManualTime time;  // binds the main run loop to this thread
  // A minute, never reached in real time: only the app clock spends it.
  constexpr std::chrono::milliseconds kBound = std::chrono::minutes(1);
  // Worked: the hung opener moves the clock on by a minute less 100 ms before letting go, so the
  // opening has 100 ms left for the file.
  constexpr std::chrono::milliseconds kLeft{100};
  kit::BusyStores::resetForTesting(kBound);
  // The file is held through SQLite and the opening lock through flock, both for the whole
  // opening.
  testsupport::LockHolder fileHolder(file, testsupport::LockHolder::Kind::sqlite);
  testsupport::LockHolder openingHolder(file.string() + ".opening", testsupport::LockHolder::Kind::flock);
  // From here on, SQLite's sleeps are counted, not slept.
  CountedSleeps sleeps;
  StoreError error{};
  {
    // Watches this thread: once it sleeps on the opening lock, the app clock moves on and the lock
    // is let go.
    OnceWaiting hungOpener(static_cast<pid_t>(::syscall(SYS_gettid)), [&] {
      time.clock().advance(kBound - kLeft);
      EXPECT_TRUE(openingHolder.release());
    });
    EXPECT_EQ(ObjectStore::open(file, regionModel(), {}, &error, kBound), nullptr);
    EXPECT_TRUE(hungOpener.join()) << "the opening never waited for the opening lock";
  }
  EXPECT_EQ(error.code, kit::kStoreOpenFailed);
  EXPECT_NE(error.localizedDescription.find("locked"), std::string::npos) << error.localizedDescription;
  // The file's wait was the 100 ms left over, not a bound of its own.
  EXPECT_EQ(sleeps.slept(), kLeft) << "the file's wait was not what the opening had left";
  // The whole opening counts as one wait that ran out.
  EXPECT_EQ(kit::BusyStores::waitsRunOut(), 1);
  EXPECT_TRUE(fileHolder.release());
  auto store = openStore(file, regionModel());
  ASSERT_TRUE(store);
  EXPECT_EQ(texts(store->newContext().fetch({"Region"}), "address"), std::vector<std::string>{"Precious"});
  kit::BusyStores::resetForTesting();
}

// The lock and the file are one store to wait for: an opening whose time ran out on the opening lock
// (a hung opener) leaves the next opening only trying, even the file, which another process holds once
// the opener let go. Once the file is free too, the next opening gets the store.
TEST(ObjectStore, AfterAnOpeningRanOutTheNextOnlyTriesWhicheverLockIsHeld) {
  TempDir dir;
  const auto file = dir / "Kestrova.sqlite";
  makeStoreWithRegions(file, {"Precious"});
  testsupport::ManualTime time;  // binds the main run loop to this thread
  constexpr std::chrono::milliseconds kBound = std::chrono::minutes(1);
  kit::BusyStores::resetForTesting(kBound);
  testsupport::LockHolder fileHolder(file, testsupport::LockHolder::Kind::sqlite);
  CountedSleeps sleeps;
  {
    testsupport::LockHolder openingHolder(file.string() + ".opening", testsupport::LockHolder::Kind::flock);
    // This time the clock moves on by the whole bound, so the opening runs out while still on the
    // opening lock.
    OnceWaiting hungOpener(static_cast<pid_t>(::syscall(SYS_gettid)), [&] { time.clock().advance(kBound); });
    StoreError error{};
    EXPECT_EQ(ObjectStore::open(file, regionModel(), {}, &error, kBound), nullptr);
    EXPECT_TRUE(hungOpener.join()) << "the opening never waited for the opening lock";
    // The message blames the opening lock.
    EXPECT_NE(error.localizedDescription.find("another process is opening it"), std::string::npos)
        << error.localizedDescription;
    EXPECT_EQ(kit::BusyStores::waitsRunOut(), 1);
    EXPECT_TRUE(openingHolder.release());
  }
  // With the opening lock free and the file still held, each later opening only tries, and fails
  // with locked.
  for (int attempt = 0; attempt < 3; ++attempt) {
    StoreError error{};
    EXPECT_EQ(ObjectStore::open(file, regionModel(), {}, &error, kBound), nullptr) << attempt;
    EXPECT_NE(error.localizedDescription.find("locked"), std::string::npos) << error.localizedDescription;
  }
  // No later opening slept on the file.
  EXPECT_EQ(sleeps.slept(), std::chrono::milliseconds(0)) << "a later opening waited for the file";
  EXPECT_EQ(kit::BusyStores::waitsRunOut(), 1);
  EXPECT_TRUE(fileHolder.release());
  auto store = openStore(file, regionModel());
  ASSERT_TRUE(store);
  // The successful opening clears the busy mark.
  EXPECT_FALSE(kit::BusyStores::isBusy(file.string())) << "free again once got";
  kit::BusyStores::resetForTesting();
}

TEST(ObjectStore, UnusableFileIsMovedAsideNotDeleted) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> spoil;
  };
  // Three ways to spoil the store: bytes that are not a database, a real store whose bytes after
  // the first 4096 are overwritten, and a database of unrelated tables.
  const std::vector<Case> cases = {
      {"not a database",
       [](const auto& file) { writeFile(file, std::string(4096, 'x') + "not a database"); }},
      {"corrupt pages",
       [](const auto& file) {
         makeStoreWithRegions(file, {"Lost", "Found"});
         std::string bytes = fileBytes(file);
         const size_t page = 4096;
         ASSERT_GT(bytes.size(), page);
         std::fill(bytes.begin() + page, bytes.end(), '\xA5');
         writeFile(file, bytes);
       }},
      {"another program's database",
       [](const auto& file) {
         sqlite3* db = nullptr;
         sqlite3_open(file.c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE other (x); INSERT INTO other VALUES (1);", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto file = dir / "Kestrova.sqlite";
    std::vector<std::string> originals;
    // Two rounds, so the second unusable file needs a name other than the first one's.
    for (int round = 1; round <= 2; ++round) {
      c.spoil(file);
      originals.push_back(fileBytes(file));
      auto store = openStore(file, regionModel());
      ASSERT_TRUE(store);
      EXPECT_TRUE(store->wasReset());
      EXPECT_EQ(countRows(*store, "Region"), 0u);
      // Every unusable file is kept under a name of its own, byte for byte.
      const auto aside = setAsideFiles(file);
      ASSERT_EQ(aside.size(), static_cast<size_t>(round));
      // setAsidePath() names the file this open set aside, which is the newest.
      EXPECT_EQ(store->setAsidePath(), aside.back());
      for (int i = 0; i < round; ++i) EXPECT_EQ(fileBytes(aside[i]), originals[i]);
      store.reset();
      // Removing the reset store lets the next round spoil a fresh file.
      std::filesystem::remove(file);
    }
  }
}

// Several processes open the same missing store with a packaged seed at once, each adding a row:
// the seed is placed once, and neither the seed rows nor any opener's row is lost to another
// opener's copy.
TEST(ObjectStore, OpenersInSeveralProcessesPlaceTheSeedOnce) {
  TempDir dir;
  const auto seed = dir / "package" / "Kestrova.sqlite";
  std::filesystem::create_directories(seed.parent_path());
  makeStoreWithRegions(seed, {"Seeded"});
  {
    // Large enough that a copy takes a while.
    auto store = openStore(seed, regionModel());
    auto context = store->newContext();
    // An address of 32 MiB (32 << 20 characters) makes the seed large.
    addRegion(context, std::string(32 << 20, 'x'), "def", 2, 0);
    ASSERT_EQ(context.save(), std::nullopt);
  }
  constexpr int kOpeners = 8;
  // Each round uses its own directory, so every round starts with the store missing.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const auto file = dir / ("Documents" + std::to_string(round)) / "Kestrova.sqlite";
    // Every child blocks reading one byte from this pipe; writing eight bytes at once lets all of
    // them start together.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> openers;
    for (int i = 0; i < kOpeners; ++i) {
      const pid_t opener = ::fork();
      ASSERT_GE(opener, 0);
      if (opener == 0) {
        char byte = 0;
        // Exit codes 2 to 5 mark the step that failed and show in the parent's report.
        if (::read(start[0], &byte, 1) != 1) ::_exit(2);
        auto store = ObjectStore::open(file, regionModel(), seed);
        if (!store) ::_exit(3);
        auto context = store->newContext();
        auto object = context.insert("Region");
        if (!object || !object->setValue("address", "opener " + std::to_string(i))) ::_exit(4);
        ::_exit(context.save() == std::nullopt ? 0 : 5);
      }
      openers.push_back(opener);
    }
    ASSERT_EQ(::write(start[1], std::string(kOpeners, 'G').data(), kOpeners), kOpeners);
    for (pid_t opener : openers) {
      int status = 0;
      ASSERT_EQ(::waitpid(opener, &status, 0), opener);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << WEXITSTATUS(status);
    }
    ::close(start[0]);
    ::close(start[1]);
    auto store = openStore(file, regionModel(), seed);
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->wasReset());
    auto names = texts(store->newContext().fetch({"Region"}), "address");
    // Worked: the seed's two rows, Seeded and the long one, plus one row per opener: 2 + 8 = 10.
    EXPECT_EQ(names.size(), 2u + kOpeners);
    EXPECT_NE(std::find(names.begin(), names.end(), "Seeded"), names.end());
    for (int i = 0; i < kOpeners; ++i)
      EXPECT_NE(std::find(names.begin(), names.end(), "opener " + std::to_string(i)), names.end()) << i;
    EXPECT_TRUE(setAsideFiles(file).empty());
    // No temporary copy is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
      EXPECT_EQ(entry.path().filename().string().find(".seed-"), std::string::npos) << entry.path();
  }
}
