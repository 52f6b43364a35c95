// The local object store and the account records: the seeded store file, the active account and
// the pattern secret in the keychain, on real SQLite and keychain files in a temporary device.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/account/RecordedSession.h"
#include "kit/foundation/AppFolders.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/security/Keychain.h"
#include "session/AccountCoreDataHelper.h"
#include "session/CoreDataHelper.h"
#include "support/TestSupport.h"

namespace {

using kestrova::AccountCoreDataHelper;
using kestrova::CoreDataHelper;

// Each test gets a fresh temporary folder as the app folders, fresh standard settings and a reset
// shared store helper, so no store file or active account carries over from another test.
class AccountStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Points the app folders at the temporary folder, so documents(), and with it storePath(),
    // lies inside it.
    kit::AppFolders::configure(dir.path(), "com.kestrova.storetest");
    kit::UserDefaults::resetStandard();
    // The helper is one shared object for every test; resetting it here and in TearDown keeps one
    // test's store out of the next.
    CoreDataHelper::sharedCoreDataHelper().resetForTesting();
  }
  void TearDown() override { CoreDataHelper::sharedCoreDataHelper().resetForTesting(); }

  // The records as (uid, active, has pattern), by uid.
  std::vector<std::tuple<std::string, bool, bool>> records() {
    auto context = CoreDataHelper::sharedCoreDataHelper().context();
    EXPECT_TRUE(context);
    std::vector<std::tuple<std::string, bool, bool>> out;
    // EXPECT_TRUE above only records the failure; returning an empty list makes the caller's
    // comparison fail instead of using a null context.
    if (!context) return out;
    for (const auto& record : context->fetch(kit::FetchRequest("AccountModel", {}, {kit::SortKey("accountUid")}))) {
      out.emplace_back(record->value("accountUid").get<std::string>(), record->value("isActive").get<bool>(),
                       record->value("hasPassword").get<bool>());
    }
    return out;
  }
  // Reads the keychain item under the pattern service with the uid as the account; nullopt means
  // no item at all, which tells a removed secret from an empty one.
  std::optional<std::string> storedSecret(const std::string& uid) {
    auto found = kit::Keychain::shared().find(AccountCoreDataHelper::kPatternService, uid);
    if (!found.found()) return std::nullopt;
    return kit::toString(found.data);
  }
  bool lockSwitch() { return kit::UserDefaults::standard().boolForKey(AccountCoreDataHelper::kPatternSwitchKey); }

  // Built before SetUp and destroyed after TearDown, so the folder outlives every use of the store
  // within a test.
  testsupport::TempDir dir;
};

// The third case takes non-ASCII text, so the digest must cover its UTF-8 bytes and not some other
// encoding.
TEST_F(AccountStoreTest, TheDigestIsLowercaseHexOfTheUtf8Bytes) {
  EXPECT_EQ(AccountCoreDataHelper::md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(AccountCoreDataHelper::md5("01020305"), "ae62fb9ae8750899374ffba4ba0e2fd6");
  EXPECT_EQ(AccountCoreDataHelper::md5("手势"), "a579ba10685b71f67d4daaf60cd8363e");
}

TEST_F(AccountStoreTest, TheFirstStartCopiesTheSeedStoreIntoDocuments) {
  // A packaged store with one account in it.
  testsupport::TempDir package;
  {
    // The seed store is built in its own folder with the app's own data model; the enclosing block
    // ends its use before the app looks for it.
    auto seed = kit::ObjectStore::open(package / CoreDataHelper::kStoreFileName, CoreDataHelper::dataModel());
    ASSERT_TRUE(seed);
    auto context = seed->newContext();
    auto record = context.insert("AccountModel");
    record->setValue("accountUid", kit::Value("seeded"));
    // The assertion expects save() to report no error.
    ASSERT_FALSE(context.save());
  }
  // The resources folder is pointed at the package, so the seed there is the store the first start
  // finds.
  testsupport::ScopedEnvironment resources("KESTROVA_RESOURCES_DIR", package.path().string());
  // Precondition: no store in documents yet, so the copy must happen during the first addAccount.
  ASSERT_FALSE(std::filesystem::exists(CoreDataHelper::storePath()));

  EXPECT_TRUE(AccountCoreDataHelper::addAccount("7001"));
  EXPECT_EQ(CoreDataHelper::storePath(), kit::AppFolders::documents() / "Kestrova.sqlite");
  EXPECT_TRUE(std::filesystem::exists(CoreDataHelper::storePath()));
  using R = std::tuple<std::string, bool, bool>;
  // The seeded record is kept but not active; only the account just added is.
  EXPECT_EQ(records(), (std::vector<R>{{"7001", true, false}, {"seeded", false, false}}));
}

TEST_F(AccountStoreTest, AddingAnAccountActivatesItsOneRecord) {
  using R = std::tuple<std::string, bool, bool>;
  EXPECT_TRUE(AccountCoreDataHelper::addAccount("1001"));
  EXPECT_TRUE(AccountCoreDataHelper::addAccount("1002"));
  // Adding 1002 after 1001 leaves only the newest account active.
  EXPECT_EQ(records(), (std::vector<R>{{"1001", false, false}, {"1002", true, false}}));
  EXPECT_EQ(AccountCoreDataHelper::activeAccountUid(), "1002");

  // An account seen before is reactivated, not added again; the uid is compared exactly.
  EXPECT_TRUE(AccountCoreDataHelper::addAccount("1001"));
  // Re-adding 1001 flips the flags and still leaves two records.
  EXPECT_EQ(records(), (std::vector<R>{{"1001", true, false}, {"1002", false, false}}));
  // A trailing space makes a different uid, so a third record is added and becomes active.
  EXPECT_TRUE(AccountCoreDataHelper::addAccount("1001 "));
  EXPECT_EQ(records().size(), 3u);
  EXPECT_EQ(AccountCoreDataHelper::activeAccountUid(), "1001 ");

  // Quotes and SQL in a uid are only data.
  EXPECT_TRUE(AccountCoreDataHelper::addAccount("x' OR '1'='1"));
  EXPECT_EQ(records().size(), 4u);
  EXPECT_EQ(AccountCoreDataHelper::activeAccountUid(), "x' OR '1'='1");
}

TEST_F(AccountStoreTest, APatternIsKeptAsTheDigestOfItsKeyForTheActiveAccount) {
  ASSERT_TRUE(AccountCoreDataHelper::addAccount("2001"));
  const std::string key = "01020305";  // four dots
  EXPECT_TRUE(AccountCoreDataHelper::setCurrentPassword(key));
  // The keychain holds the digest of the key, never the key itself.
  EXPECT_EQ(storedSecret("2001"), AccountCoreDataHelper::md5(key));
  EXPECT_TRUE(lockSwitch());
  EXPECT_TRUE(AccountCoreDataHelper::hasCurrentPassword());
  EXPECT_TRUE(AccountCoreDataHelper::checkPassword(key));
  EXPECT_FALSE(AccountCoreDataHelper::checkPassword("01020306"));
  // An empty key is a failed check too, not a match with anything.
  EXPECT_FALSE(AccountCoreDataHelper::checkPassword(""));

  // A new pattern replaces the old one.
  EXPECT_TRUE(AccountCoreDataHelper::setCurrentPassword("09080706"));
  EXPECT_FALSE(AccountCoreDataHelper::checkPassword(key));
  EXPECT_TRUE(AccountCoreDataHelper::checkPassword("09080706"));

  // Another account is active: its own (missing) pattern counts, the first one's stays stored.
  ASSERT_TRUE(AccountCoreDataHelper::addAccount("2002"));
  EXPECT_FALSE(AccountCoreDataHelper::hasCurrentPassword());
  EXPECT_FALSE(AccountCoreDataHelper::checkPassword("09080706"));
  EXPECT_EQ(storedSecret("2001"), AccountCoreDataHelper::md5("09080706"));
  ASSERT_TRUE(AccountCoreDataHelper::addAccount("2001"));
  EXPECT_TRUE(AccountCoreDataHelper::hasCurrentPassword());
}

TEST_F(AccountStoreTest, AnEmptyKeyRemovesThePatternAndTurnsTheSwitchOff) {
  ASSERT_TRUE(AccountCoreDataHelper::addAccount("3001"));
  ASSERT_TRUE(AccountCoreDataHelper::setCurrentPassword("01050909"));
  // Both the empty string and nullopt are tried; each round first sets the pattern again, so each
  // removes an existing secret.
  for (const std::optional<std::string>& none : {std::optional<std::string>(""), std::optional<std::string>()}) {
    ASSERT_TRUE(AccountCoreDataHelper::setCurrentPassword("01050909"));
    EXPECT_TRUE(AccountCoreDataHelper::setCurrentPassword(none));
    EXPECT_EQ(storedSecret("3001"), std::nullopt);
    EXPECT_FALSE(lockSwitch());
    EXPECT_FALSE(AccountCoreDataHelper::hasCurrentPassword());
    EXPECT_FALSE(AccountCoreDataHelper::checkPassword("01050909"));
  }
}

TEST_F(AccountStoreTest, WithoutAnyAccountOnlyTheSwitchChanges) {
  EXPECT_FALSE(AccountCoreDataHelper::hasCurrentPassword());
  EXPECT_FALSE(AccountCoreDataHelper::checkPassword("01020304"));
  EXPECT_EQ(AccountCoreDataHelper::activeAccountUid(), std::nullopt);
  // Without an active account the call still succeeds and turns the switch on, but writes no
  // record and no secret.
  EXPECT_TRUE(AccountCoreDataHelper::setCurrentPassword("01020304"));
  EXPECT_TRUE(lockSwitch());
  EXPECT_TRUE(records().empty());
  EXPECT_FALSE(AccountCoreDataHelper::hasCurrentPassword());
  EXPECT_TRUE(AccountCoreDataHelper::setCurrentPassword(std::nullopt));
  EXPECT_FALSE(lockSwitch());
}

TEST_F(AccountStoreTest, AnUnreadableStoreFileIsReplacedAndTheAccountsStartAgain) {
  // Nothing has made documents yet; it is created so the text file can stand at the store path.
  std::filesystem::create_directories(kit::AppFolders::documents());
  std::ofstream(CoreDataHelper::storePath()) << "this is no database, only text that a crash left behind";
  EXPECT_TRUE(AccountCoreDataHelper::addAccount("4001"));
  // Unlike a directory in the way (next test), an unreadable file is replaced, and the store
  // reports the reset.
  EXPECT_TRUE(CoreDataHelper::sharedCoreDataHelper().store()->wasReset());
  EXPECT_EQ(AccountCoreDataHelper::activeAccountUid(), "4001");
}

// The logged-in account and its pattern hold while the store cannot be opened: the session record
// keeps what the store has not taken, and the store takes it once it can.
TEST_F(AccountStoreTest, AStoreThatCannotBeOpenedIsSkippedAndTriedAgainLater) {
  // Something that is no file stands where the store goes: it cannot be opened, nor is it deleted.
  std::filesystem::create_directories(CoreDataHelper::storePath() / "in-the-way");
  sessiontest::leaveLoggedIn("5001");
  // The login's decision, as the session owner records it.
  kestrova::SessionRecord::update([](kestrova::SessionRecord& record) { record.activeUnwritten = true; });
  // The store cannot be opened, so adding fails and no account reads as active.
  EXPECT_FALSE(AccountCoreDataHelper::addAccount("5001"));
  EXPECT_EQ(AccountCoreDataHelper::activeAccountUid(), std::nullopt);
  EXPECT_FALSE(AccountCoreDataHelper::hasCurrentPassword()) << "the keychain tells: no secret";
  EXPECT_FALSE(AccountCoreDataHelper::checkPassword("01020304"));
  // The pattern can still be set; the switch and the checks follow it without the store.
  EXPECT_TRUE(AccountCoreDataHelper::setCurrentPassword("01020304"));
  EXPECT_TRUE(lockSwitch());
  EXPECT_TRUE(AccountCoreDataHelper::hasCurrentPassword());
  EXPECT_TRUE(AccountCoreDataHelper::checkPassword("01020304"));
  EXPECT_TRUE(AccountCoreDataHelper::hasUnwrittenChange());
  EXPECT_FALSE(CoreDataHelper::sharedCoreDataHelper().context());
  EXPECT_TRUE(CoreDataHelper::sharedCoreDataHelper().lastError());
  // The store path is left as it was: the directory is not removed.
  EXPECT_TRUE(std::filesystem::exists(CoreDataHelper::storePath() / "in-the-way"));
  // Dropping what is held in memory shows the unwritten change was also kept in the record on
  // disk.
  kestrova::SessionRecord::forgetHeld();
  EXPECT_TRUE(kestrova::SessionRecord::load()->hasUnwritten()) << "kept for the next launch";

  std::filesystem::remove_all(CoreDataHelper::storePath());
  EXPECT_FALSE(AccountCoreDataHelper::hasUnwrittenChange()) << "written at the first use that can";
  EXPECT_FALSE(CoreDataHelper::sharedCoreDataHelper().lastError());
  // After the reset the records are read back from the store file, as a fresh launch would read
  // them.
  CoreDataHelper::sharedCoreDataHelper().resetForTesting();  // read back, as a launch does
  using R = std::tuple<std::string, bool, bool>;
  // The single record holds both what was decided while the store was closed: 5001 active, with a
  // pattern.
  EXPECT_EQ(records(), (std::vector<R>{{"5001", true, true}}));
  EXPECT_TRUE(AccountCoreDataHelper::hasCurrentPassword());
}

}  // namespace
