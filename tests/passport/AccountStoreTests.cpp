/*
 * Exercises the passport account store, a singleton, against a fresh simulated device that each
 * test builds first. The local account list lives in the preferences. A shared copy of the newest
 * accounts sits in the keychain under the share key. Tickets are kept in a separate keychain item
 * keyed by uid. The tests cover the rules for uid, ticket and ordering, and moving tickets out of
 * older preferences files. They also cover a reader thread racing a removal and a keychain locked
 * by another process.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "PassportTestSupport.h"
#include "kit/foundation/AppFolders.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/Json.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/security/Digest.h"
#include "kit/security/Keychain.h"
#include "passport/KORUDeviceLoginMap.h"
#include "passport/KORUEncryptorAES.h"
#include "passport/KORULoginShareService.h"
#include "passport/KeychainAssistant.h"
#include "passport/PassportSettings.h"

using namespace koru;

namespace {

// An empty ticket argument falls back to "V"+uid, so account("5") gives vruss "V5", ptoken "P5"
// and displayname "user 5". Tests that need no ticket change vruss after the call.
KORUTOLoginModel account(const std::string& uid, const std::string& ticket = "") {
  KORUTOLoginModel model;
  model.uid = uid;
  model.vruss = ticket.empty() ? "V" + uid : ticket;
  model.ptoken = "P" + uid;
  model.displayname = "user " + uid;
  return model;
}

// A model without a uid shows as "", so order checks read as plain string lists.
std::vector<std::string> uids(const TransferModels& models) {
  std::vector<std::string> out;
  for (const auto& model : models) out.push_back(model->uid.value_or(""));
  return out;
}

using Uids = std::vector<std::string>;

}  // namespace

// With six accounts added, the shared copy keeps only the five newest, newest first.
TEST(AccountStore, SharedCopyKeepsTheNewestFiveAndTheLocalListAll) {
  passporttest::PassportDevice device;
  auto& store = KORULoginShareService::sharedInstance();
  for (const char* uid : {"1", "2", "3", "4", "5", "6"}) {
    store.addLocalLoginModel(account(uid));
    store.addSharedLoginModel(account(uid));
  }
  EXPECT_EQ(uids(*store.readAllSharedLoginModels()), (Uids{"6", "5", "4", "3", "2"}));
  // Stored oldest first; a read refreshes the entries that are also shared and moves them to the end
  // in shared order.
  auto stored = *kit::UserDefaults::standard().arrayForKey(KORULoginShareService::kLocalLoginModelListKey);
  ASSERT_EQ(stored.size(), 6u);
  EXPECT_EQ(stored[0]["uid"], "1");
  EXPECT_EQ(stored[5]["uid"], "6");
  // Read order works out this way: "1" is not shared and stays first; the shared ones follow in
  // shared order 6,5,4,3,2.
  EXPECT_EQ(uids(store.readLocalLoginModelList()), (Uids{"1", "6", "5", "4", "3", "2"}));

  // Re-adding uid 3 with a new ticket moves it to the front of the shared copy. It replaces the
  // old entry rather than adding one, so "2" survives as the fifth.
  store.addLocalLoginModel(account("3", "NEW"));
  store.addSharedLoginModel(account("3", "NEW"));
  auto shared = *store.readAllSharedLoginModels();
  EXPECT_EQ(uids(shared), (Uids{"3", "6", "5", "4", "2"}));
  EXPECT_EQ(shared.front()->vruss, "NEW");
  auto local = store.readLocalLoginModelList();
  EXPECT_EQ(uids(local), (Uids{"1", "3", "6", "5", "4", "2"}));
  EXPECT_EQ(local[1]->vruss, "NEW");
}

// "0012" and "12" count as the same uid in the store, so the second add replaces the first.
TEST(AccountStore, UidsCompareByNumberInTheStoreAndByTextInTheDeviceMap) {
  passporttest::PassportDevice device;
  auto& store = KORULoginShareService::sharedInstance();
  store.addLocalLoginModel(account("0012"));
  store.addLocalLoginModel(account("12"));
  EXPECT_EQ(uids(store.readLocalLoginModelList()), (Uids{"12"}));
  store.addLocalLoginModel(account("abc"));
  store.addLocalLoginModel(account("xyz"));  // both read as 0
  // "abc" and "xyz" both count as 0 there, so "xyz" replaces "abc" and the list ends 12, xyz.
  EXPECT_EQ(uids(store.readLocalLoginModelList()), (Uids{"12", "xyz"}));

  KORUDeviceLoginMap::registerLoginModel(account("0012"));
  EXPECT_TRUE(KORUDeviceLoginMap::modelFromDeviceLogin(account("0012")));
  // The device map compares uids as text, so "12" does not find the "0012" entry.
  EXPECT_FALSE(KORUDeviceLoginMap::modelFromDeviceLogin(account("12")));
  KORUDeviceLoginMap::unregisterLoginModel(account("0012"));
  EXPECT_FALSE(KORUDeviceLoginMap::modelFromDeviceLogin(account("0012")));
}

// Every writer must refuse a model whose uid is missing or empty. The final read proves nothing
// was saved as current.
TEST(AccountStore, RefusesModelsWithoutUid) {
  passporttest::PassportDevice device;
  auto& store = KORULoginShareService::sharedInstance();
  KORUTOLoginModel noUid;
  noUid.vruss = "V";
  KORUTOLoginModel emptyUid = account("");
  emptyUid.uid = "";
  for (const auto* model : {&noUid, &emptyUid}) {
    EXPECT_FALSE(store.saveCurrentLoginModel(*model));
    EXPECT_FALSE(store.addLocalLoginModel(*model));
    EXPECT_FALSE(store.removeLocalLoginModel(*model));
    EXPECT_FALSE(store.addSharedLoginModel(*model));
    EXPECT_FALSE(store.removeSharedLoginModel(*model));
    EXPECT_FALSE(store.saveSilenceLoginModel(*model));
  }
  EXPECT_FALSE(store.readCurrentLoginModel());
}

// A missing or empty vruss is refused by each add and save, and the three reads confirm nothing
// landed anywhere.
TEST(AccountStore, RefusesToAddOrSaveAnAccountWithoutATicket) {
  passporttest::PassportDevice device;
  auto& store = KORULoginShareService::sharedInstance();
  KORUTOLoginModel noTicket = account("31");
  noTicket.vruss.reset();
  KORUTOLoginModel emptyTicket = account("32");
  emptyTicket.vruss = "";
  for (const auto* model : {&noTicket, &emptyTicket}) {
    EXPECT_FALSE(store.saveCurrentLoginModel(*model));
    EXPECT_FALSE(store.addLocalLoginModel(*model));
    EXPECT_FALSE(store.addSharedLoginModel(*model));
    EXPECT_FALSE(store.saveSilenceLoginModel(*model));
  }
  EXPECT_FALSE(store.readCurrentLoginModel());
  EXPECT_TRUE(store.readLocalLoginModelList().empty());
  EXPECT_TRUE(store.readAllSharedLoginModels().value_or(TransferModels{}).empty());
  // Removing needs only the uid.
  ASSERT_TRUE(store.addLocalLoginModel(account("31")));
  // noTicket still carries uid 31, which is all removal looks at.
  EXPECT_TRUE(store.removeLocalLoginModel(noTicket));
  EXPECT_TRUE(store.readLocalLoginModelList().empty());
}

TEST(AccountStore, FreshDeviceCreatesTheSharedItemEmpty) {
  passporttest::PassportDevice device;
  auto& store = KORULoginShareService::sharedInstance();
  // This first read on a fresh device creates the shared keychain item; the find below relies on
  // that.
  EXPECT_FALSE(store.readCurrentLoginModel());
  auto item = kit::Keychain::shared().find(KORULoginShareService::kShareService,
                                           KORULoginShareService::kShareAccount);
  ASSERT_TRUE(item.found());
  // The new item holds an encryption of empty text, not an empty item, and reading it gives no
  // accounts.
  EXPECT_EQ(KORUEncryptorAES::decryptData(item.data, PassportSettings::shareKeyText(),
                                          PassportSettings::shareIvText()),
            "");
  EXPECT_FALSE(store.readAllSharedLoginModels());
  EXPECT_EQ(kit::Keychain::shared()
                .find(KORULoginShareService::kSilenceService, KORULoginShareService::kSilenceAccount)
                .status,
            kit::KeychainStatus::notFound);
  EXPECT_FALSE(store.readSilenceLoginModel());  // creates it empty
  ASSERT_TRUE(store.saveSilenceLoginModel(account("9")));
  EXPECT_EQ(store.readSilenceLoginModel()->uid, "9");
  EXPECT_TRUE(store.removeSilenceLoginModel());
  EXPECT_FALSE(store.readSilenceLoginModel());
}

// The stored bytes must not contain the ticket in the clear. Decrypting with the share key and IV
// gives the account list back, and a different key gives nothing.
TEST(AccountStore, KeychainCopiesAreEncryptedUnderTheShareKey) {
  passporttest::PassportDevice device;
  auto& store = KORULoginShareService::sharedInstance();
  ASSERT_TRUE(store.addSharedLoginModel(account("77", "TICKET-77")));
  auto item = kit::Keychain::shared().find(KORULoginShareService::kShareService,
                                           KORULoginShareService::kShareAccount);
  ASSERT_TRUE(item.found());
  EXPECT_EQ(kit::toString(item.data).find("TICKET-77"), std::string::npos);
  auto list = KORUEncryptorAES::decryptObjectFromData(item.data, PassportSettings::shareKeyText(),
                                                      PassportSettings::shareIvText());
  ASSERT_TRUE(list);
  EXPECT_EQ((*list)[0]["vruss"], "TICKET-77");
  EXPECT_FALSE(
      KORUEncryptorAES::decryptObjectFromData(item.data, "another key", PassportSettings::shareIvText()));
}

// The shared read gives 3,2,1 newest first; uid 2 is also in the local list, so only 3 and 1
// remain.
TEST(AccountStore, ReadSharedSkipsAccountsOfTheLocalList) {
  passporttest::PassportDevice device;
  auto& store = KORULoginShareService::sharedInstance();
  for (const char* uid : {"1", "2", "3"}) store.addSharedLoginModel(account(uid));
  store.addLocalLoginModel(account("2"));
  EXPECT_EQ(uids(store.readSharedLoginModels()), (Uids{"3", "1"}));
}

// Adding a shared copy for the current uid 5 replaces the current model's ticket. The local entry
// for 5 is refreshed and moved behind 6.
TEST(AccountStore, SyncTakesTheSharedCredentialsOfTheCurrentAccount) {
  passporttest::PassportDevice device;
  auto& store = KORULoginShareService::sharedInstance();
  store.saveCurrentLoginModel(account("5", "OLD"));
  store.addLocalLoginModel(account("5", "OLD"));
  store.addLocalLoginModel(account("6", "OLD6"));
  store.addSharedLoginModel(account("5", "FRESH"));
  EXPECT_EQ(store.readCurrentLoginModel()->vruss, "FRESH");
  auto local = store.readLocalLoginModelList();
  EXPECT_EQ(uids(local), (Uids{"6", "5"}));  // refreshed entries move to the end
  EXPECT_EQ(local.back()->vruss, "FRESH");
}

// The reader keeps calling readCurrentLoginModel while the main loop saves and removes 200 times.
// After each remove the preferences key must be gone, so a read that overlaps a removal must never
// write the model back.
TEST(AccountStore, AReaderOnAnotherThreadNeverUndoesARemoval) {
  passporttest::PassportDevice device;
  auto& store = KORULoginShareService::sharedInstance();
  store.addLocalLoginModel(account("7"));
  std::atomic<bool> stop{false};
  // API requests read the current account off the main thread while the user logs in and out.
  std::thread reader([&] {
    while (!stop) store.readCurrentLoginModel();
  });
  for (int i = 0; i < 200; ++i) {
    store.saveCurrentLoginModel(account("7"));
    store.removeCurrentLoginModel();
    ASSERT_FALSE(kit::UserDefaults::standard().objectForKey(KORULoginShareService::kCurrentLoginModelKey)) << i;
  }
  stop = true;
  reader.join();
  EXPECT_EQ(store.readCurrentLoginModel(), nullptr);
}

// A record with an empty ubi is refused. Its changed password must not overwrite the saved record,
// which reads back unchanged. Reads for an unknown uid or an empty uid give nothing.
TEST(AccountStore, LoginActionRecords) {
  passporttest::PassportDevice device;
  auto& store = KORULoginShareService::sharedInstance();
  EXPECT_FALSE(store.readLoginActionInfoByUid("1"));
  kit::Value record = {
      {"uid", "1"}, {"account", "zhang"}, {"accounttype", "1"}, {"password", "pw"}, {"ubi", "U"}};
  ASSERT_TRUE(store.saveLoginActionInfo(record));
  kit::Value missingUbi = record;
  missingUbi["ubi"] = "";
  missingUbi["password"] = "other";
  EXPECT_FALSE(store.saveLoginActionInfo(missingUbi));
  EXPECT_EQ(store.readLoginActionInfoByUid("1"), record);
  EXPECT_FALSE(store.readLoginActionInfoByUid("2"));
  EXPECT_FALSE(store.readLoginActionInfoByUid(""));
}

// Clearing fails when no token was ever saved. After a successful clear the read gives an empty
// string rather than nothing.
TEST(AccountStore, DeviceTokens) {
  passporttest::PassportDevice device;
  auto& store = KORULoginShareService::sharedInstance();
  EXPECT_FALSE(store.readDeviceToken());
  EXPECT_FALSE(store.clearDeviceToken());
  ASSERT_TRUE(store.saveDeviceToken("tok"));
  EXPECT_EQ(store.readDeviceToken(), "tok");
  EXPECT_TRUE(store.clearDeviceToken());
  EXPECT_EQ(store.readDeviceToken(), "");

  // On the KeychainAssistant path, writing "" leaves the earlier "legacy" value in place; only
  // deleteDeviceToken empties it.
  EXPECT_EQ(KeychainAssistant::readDeviceToken(), "");
  KeychainAssistant::writeDeviceToken("legacy");
  KeychainAssistant::writeDeviceToken("");
  EXPECT_EQ(KeychainAssistant::readDeviceToken(), "legacy");
  KeychainAssistant::deleteDeviceToken();
  EXPECT_EQ(KeychainAssistant::readDeviceToken(), "");
}

// The expected first block is a fixed known answer, so any change in key handling, IV use or mode
// breaks the comparison.
TEST(EncryptorAES, KnownAnswerAndKeyCutting) {
  // AES-256-CBC, first block of the standard test vector; PKCS#7 adds a whole block of padding.
  auto key = *kit::bytesFromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  auto iv = *kit::bytesFromHex("000102030405060708090a0b0c0d0e0f");
  auto plain = *kit::bytesFromHex("6bc1bee22e409f96e93d7e117393172a");
  kit::Bytes longKey = key;
  longKey.insert(longKey.end(), {1, 2, 3, 4});  // only the first 32 bytes count
  auto cipher = KORUEncryptorAES::encryptData(plain, longKey, iv);
  ASSERT_TRUE(cipher);
  ASSERT_EQ(cipher->size(), 32u);
  EXPECT_EQ(kit::hexString(kit::Bytes(cipher->begin(), cipher->begin() + 16)),
            "f58c4c04d6e5f1ba779eabfb5f7bfbd6");
  EXPECT_EQ(KORUEncryptorAES::decryptData(*cipher, key, iv), plain);
  // Fifteen bytes is not a whole 16-byte block, so decryption must fail.
  EXPECT_FALSE(KORUEncryptorAES::decryptData(kit::Bytes(15, 0), key, iv));
  // The object form takes text keys as short as one character and round-trips the value.
  auto object = KORUEncryptorAES::encryptDataFromObject(kit::Value{{"uid", "1"}}, "k", "i");
  EXPECT_EQ(KORUEncryptorAES::decryptObjectFromData(*object, "k", "i"), (kit::Value{{"uid", "1"}}));
}

namespace {

// The preferences file's bytes as they are on disk.
std::string preferencesText() { return kit::readFile(kit::UserDefaults::standard().path()).value_or(""); }

// Tickets are stored as one JSON object keyed by uid, in the keychain item whose account is the
// app's bundle id. A missing item or unparsable data gives an empty object, so contains() and []
// lookups below never fail.
kit::Value storedTickets() {
  auto item =
      kit::Keychain::shared().find(KORULoginShareService::kTicketsService, kit::AppFolders::bundleId());
  if (!item.found()) return kit::Value::object();
  return kit::parseJsonObject(item.data).value_or(kit::Value::object());
}

}  // namespace

// The preferences file must hold the account, e.g. its display name "user 41", but none of vruss,
// ptoken or stoken. Those go to the tickets item under "41".
TEST(AccountStore, TicketsLiveInTheKeychainNeverInThePreferences) {
  passporttest::PassportDevice device;
  auto& store = KORULoginShareService::sharedInstance();
  KORUTOLoginModel first = account("41", "VRUSS-secret-41");
  first.stoken = "STOKEN-secret-41";
  ASSERT_TRUE(store.addLocalLoginModel(first));
  ASSERT_TRUE(store.saveCurrentLoginModel(first));
  ASSERT_TRUE(store.addLocalLoginModel(account("42", "VRUSS-secret-42")));

  const std::string text = preferencesText();
  EXPECT_NE(text.find("user 41"), std::string::npos);  // the account itself is there
  for (const char* secret : {"VRUSS-secret-41", "STOKEN-secret-41", "P41", "VRUSS-secret-42", "P42"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  EXPECT_EQ(storedTickets()["41"],
            kit::Value({{"vruss", "VRUSS-secret-41"}, {"ptoken", "P41"}, {"stoken", "STOKEN-secret-41"}}));

  // Read back whole.
  auto current = store.readCurrentLoginModel();
  ASSERT_TRUE(current);
  EXPECT_EQ(current->vruss, "VRUSS-secret-41");
  EXPECT_EQ(current->ptoken, "P41");
  EXPECT_EQ(current->stoken, "STOKEN-secret-41");
  auto local = store.readLocalLoginModelList();
  ASSERT_EQ(uids(local), (Uids{"41", "42"}));
  EXPECT_EQ(local[1]->vruss, "VRUSS-secret-42");

  // An account gone from both places takes its tickets along.
  ASSERT_TRUE(store.removeCurrentLoginModel());
  ASSERT_TRUE(store.removeLocalLoginModel(account("41")));
  EXPECT_FALSE(storedTickets().contains("41"));
  EXPECT_TRUE(storedTickets().contains("42"));
}

// Writes the current model and the local list straight into the preferences with tickets inside.
// The first store read must move them to the keychain and strip them from the file.
TEST(AccountStore, TicketsLeftInThePreferencesByAnOlderVersionMoveToTheKeychain) {
  passporttest::PassportDevice device;
  auto& defaults = kit::UserDefaults::standard();
  KORUTOLoginModel old = account("51", "VRUSS-old-51");
  old.stoken = "STOKEN-old-51";
  ASSERT_TRUE(defaults.setDictionary(KORULoginShareService::kCurrentLoginModelKey, old.toDictionary()));
  ASSERT_TRUE(defaults.setArray(KORULoginShareService::kLocalLoginModelListKey,
                                kit::Value::array({old.toDictionary()})));
  ASSERT_NE(preferencesText().find("VRUSS-old-51"), std::string::npos);

  auto current = KORULoginShareService::sharedInstance().readCurrentLoginModel();
  ASSERT_TRUE(current);
  EXPECT_EQ(current->vruss, "VRUSS-old-51");
  EXPECT_EQ(current->stoken, "STOKEN-old-51");
  const std::string text = preferencesText();
  for (const char* secret : {"VRUSS-old-51", "STOKEN-old-51", "P51"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  EXPECT_EQ(storedTickets()["51"]["vruss"], "VRUSS-old-51");
  // After a restart too.
  kit::UserDefaults::resetStandard();
  EXPECT_EQ(KORULoginShareService::sharedInstance().readCurrentLoginModel()->vruss, "VRUSS-old-51");
}

// An older preferences file with tickets that also holds one damaged value: the damaged file is set
// aside beside the store, and once the tickets live in the keychain no copy of the file keeps them.
TEST(AccountStore, SetAsideCopiesOfADamagedOlderFileKeepNoTicket) {
  passporttest::PassportDevice device;
  KORUTOLoginModel old = account("61", "VRUSS-old-61");
  old.stoken = "STOKEN-old-61";
  old.ptoken = "PTOKEN-old-61";
  kit::Value file = kit::Value::object();
  file[KORULoginShareService::kCurrentLoginModelKey] = old.toDictionary();
  file[KORULoginShareService::kLocalLoginModelListKey] = kit::Value::array({old.toDictionary()});
  file["broken"] = kit::Value{{"$unknown", 1}};
  const auto path = kit::UserDefaults::standard().path();
  // The file goes straight to the store's path, and resetStandard makes the next read load it from
  // disk.
  ASSERT_TRUE(kit::writeFileAtomically(path, file.dump(1, '\t')));
  kit::UserDefaults::resetStandard();

  auto current = KORULoginShareService::sharedInstance().readCurrentLoginModel();
  ASSERT_TRUE(current);
  EXPECT_EQ(current->vruss, "VRUSS-old-61");
  EXPECT_EQ(storedTickets()["61"]["stoken"], "STOKEN-old-61");

  // Scans every regular file beside the preferences. Exactly one set-aside copy is expected, and
  // no file, live or set aside, may contain any of the three tickets.
  int copies = 0;
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    if (name.find(".damaged-") != std::string::npos) {
      ++copies;
      // The rest of the damaged file is still kept for a person to look at.
      EXPECT_NE(kit::readFile(entry.path())->find("$unknown"), std::string::npos);
      EXPECT_NE(kit::readFile(entry.path())->find("user 61"), std::string::npos);
    }
    const std::string text = kit::readFile(entry.path()).value_or("");
    for (const char* secret : {"VRUSS-old-61", "STOKEN-old-61", "PTOKEN-old-61"})
      EXPECT_EQ(text.find(secret), std::string::npos) << name << " holds " << secret;
  }
  EXPECT_EQ(copies, 1);
}

// While another process holds the keychain past the wait, the accounts read without their tickets
// are never written back: once the keychain is free again, the tickets are all still there.
TEST(AccountStore, ABusyKeychainLosesNoTicket) {
  passporttest::PassportDevice device;
  auto& store = KORULoginShareService::sharedInstance();
  ASSERT_TRUE(store.addLocalLoginModel(account("71", "VRUSS-71")));
  ASSERT_TRUE(store.saveCurrentLoginModel(account("71", "VRUSS-71")));

  // Two pipes synchronise with the child: it writes to locked once it holds the exclusive
  // transaction and reads from done before committing.
  int locked[2], done[2];
  ASSERT_EQ(::pipe(locked), 0);
  ASSERT_EQ(::pipe(done), 0);
  const auto db = kit::Keychain::shared().folder() / kit::Keychain::kFileName;
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  // The child opens the keychain database directly and holds it with BEGIN EXCLUSIVE. It leaves
  // through _exit so no atexit handlers or static destructors run in the forked copy. The codes 2
  // to 5 tell which step failed.
  if (holder == 0) {
    sqlite3* other = nullptr;
    if (sqlite3_open(db.c_str(), &other) != SQLITE_OK) _exit(2);
    if (sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) _exit(3);
    char byte = 'L';
    if (::write(locked[1], &byte, 1) != 1) _exit(4);
    if (::read(done[0], &byte, 1) != 1) _exit(5);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    _exit(0);
  }
  char byte = 0;
  // Blocking here guarantees the lock is held before the store is called.
  ASSERT_EQ(::read(locked[0], &byte, 1), 1);
  auto& keychain = kit::Keychain::shared();
  const auto savedLimit = keychain.waitLimit();
  // The wait limit is cut to 50 ms so the calls below fail quickly instead of waiting on the
  // child; the saved limit is restored before the child is released.
  keychain.setWaitLimit(std::chrono::milliseconds(50));
  EXPECT_FALSE(store.addLocalLoginModel(account("72", "VRUSS-72")));
  // A removal during the lock runs too, with its result ignored. The checks after release show it
  // wrote no ticketless list back over uid 71's tickets.
  store.removeLocalLoginModel(account("99"));
  keychain.setWaitLimit(savedLimit);
  ASSERT_EQ(::write(done[1], "R", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  for (int fd : {locked[0], locked[1], done[0], done[1]}) ::close(fd);

  EXPECT_EQ(storedTickets()["71"]["vruss"], "VRUSS-71");
  auto current = store.readCurrentLoginModel();
  ASSERT_TRUE(current);
  EXPECT_EQ(current->vruss, "VRUSS-71");
}
