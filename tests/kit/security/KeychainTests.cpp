/*
 * Exercises Keychain, a folder-backed secret store keyed by service and account, through add,
 * find, update, save and remove and the statuses they return. Items live in a SQLite database
 * beside a 32-byte key file; names are stored in clear while data is sealed, so copied,
 * bit-flipped or re-keyed rows read as damaged. Several tests open the database directly with
 * sqlite3, or from forked processes, to act as other apps, lock holders or tamperers. Busy
 * handling is driven through setBusyTimeout, setWaitLimit, a static retry observer and the static
 * BusyStores state, which tests reset around their use.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "kit/foundation/AppFolders.h"
#include "kit/foundation/BusyStores.h"
#include "kit/security/Keychain.h"
#include "support/TestSupport.h"

namespace kit {
// Readable statuses in failure messages.
void PrintTo(KeychainStatus status, std::ostream* os) { *os << keychainStatusName(status); }
}  // namespace kit

namespace {

using kit::Keychain;
using kit::KeychainStatus;
using testsupport::TempDir;

// An arbitrary service name shared by several tests; it is also searched for in the raw database
// bytes.
constexpr const char* kService = "NrektufuIbbztgsZofgvihp";

// A file that cannot be opened yields empty bytes, which is why the database is checked non-empty
// before it is searched.
kit::Bytes fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return kit::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Byte-wise substring search over a file's contents.
bool contains(const kit::Bytes& haystack, std::string_view needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// Masks to the permission, setuid, setgid and sticky bits; a failed stat gives 0, so a missing
// file never matches 0600.
unsigned modeOf(const std::filesystem::path& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Runs one statement straight on the keychain file, as something outside the keychain might.
void execRaw(const std::filesystem::path& db, const char* sql) {
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(handle, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(handle);
  sqlite3_close(handle);
}

// Flips one bit of an item's stored bytes.
void flipStoredByte(const std::filesystem::path& db, const char* account, std::size_t index) {
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(handle, "SELECT data FROM items WHERE account = ?1", -1, &select, nullptr);
  sqlite3_bind_text(select, 1, account, -1, SQLITE_STATIC);
  ASSERT_EQ(sqlite3_step(select), SQLITE_ROW);
  // The blob pointer is only valid until finalize, so the bytes are copied out first.
  const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(select, 0));
  kit::Bytes data(bytes, bytes + sqlite3_column_bytes(select, 0));
  sqlite3_finalize(select);
  ASSERT_LT(index, data.size());
  // Flipping only the lowest bit keeps the blob length, so only the integrity check can notice the
  // change.
  data[index] ^= 0x01;
  sqlite3_stmt* update = nullptr;
  sqlite3_prepare_v2(handle, "UPDATE items SET data = ?1 WHERE account = ?2", -1, &update, nullptr);
  // SQLITE_STATIC tells SQLite not to copy the buffer; data lives until the statement is
  // finalized.
  sqlite3_bind_blob(update, 1, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
  sqlite3_bind_text(update, 2, account, -1, SQLITE_STATIC);
  EXPECT_EQ(sqlite3_step(update), SQLITE_DONE);
  sqlite3_finalize(update);
  sqlite3_close(handle);
}

TEST(Keychain, AddFindUpdateRemove) {
  TempDir dir;
  Keychain keychain(dir.path());
  const auto secret = kit::toBytes("9098b617171e5464c43a69093fed6963");

  EXPECT_EQ(keychain.find(kService, "10086").status, KeychainStatus::notFound);
  EXPECT_EQ(keychain.add(kService, "10086", secret), KeychainStatus::ok);
  auto found = keychain.find(kService, "10086");
  EXPECT_TRUE(found.found());
  EXPECT_EQ(found.data, secret);

  // add refuses an existing service-and-account pair with duplicate instead of overwriting it.
  EXPECT_EQ(keychain.add(kService, "10086", kit::toBytes("other")), KeychainStatus::duplicate);
  EXPECT_EQ(keychain.find(kService, "10086").data, secret);  // the refused add changed nothing

  EXPECT_EQ(keychain.update(kService, "10086", kit::toBytes("changed")), KeychainStatus::ok);
  EXPECT_EQ(keychain.find(kService, "10086").data, kit::toBytes("changed"));

  // Items are told apart by service and account together.
  EXPECT_EQ(keychain.find(kService, "10087").status, KeychainStatus::notFound);
  EXPECT_EQ(keychain.find("other_service", "10086").status, KeychainStatus::notFound);

  EXPECT_EQ(keychain.remove(kService, "10086"), KeychainStatus::ok);
  EXPECT_EQ(keychain.find(kService, "10086").status, KeychainStatus::notFound);
  EXPECT_EQ(keychain.remove(kService, "10086"), KeychainStatus::notFound);
  // update never creates: for a missing item it returns notFound.
  EXPECT_EQ(keychain.update(kService, "10086", secret), KeychainStatus::notFound);
  EXPECT_EQ(keychain.find(kService, "10086").status, KeychainStatus::notFound);  // the update created nothing
}

TEST(Keychain, SaveAddsOrReplaces) {
  TempDir dir;
  Keychain keychain(dir.path());
  // save acts as add when the item is missing and as update when it exists, returning ok both
  // times.
  EXPECT_EQ(keychain.save("zbgausjrkdvsa", "zbgausjrkdvsa", kit::toBytes("first")), KeychainStatus::ok);
  EXPECT_EQ(keychain.save("zbgausjrkdvsa", "zbgausjrkdvsa", kit::toBytes("second")), KeychainStatus::ok);
  EXPECT_EQ(keychain.find("zbgausjrkdvsa", "zbgausjrkdvsa").data, kit::toBytes("second"));
}

TEST(Keychain, KeepsAnyBytesUnderAnyNames) {
  TempDir dir;
  Keychain keychain(dir.path());
  struct Case {
    std::string service;
    std::string account;
    kit::Bytes data;
  };
  // Empty data, NUL bytes, a 100000-byte blob, empty names, SQL syntax in a name and non-ASCII
  // names must all round-trip unchanged.
  const std::vector<Case> cases = {
      {"empty data", "a", {}},
      {"binary", "a", {0x00, 0xff, 0x00, 0x10}},
      {"large", "a", kit::Bytes(100000, 0x42)},
      {"empty account", "", kit::toBytes("x")},
      {"", "empty service", kit::toBytes("y")},
      {"quote's \"and\" ; DROP TABLE items; --", "中文账户", kit::toBytes("z")},
  };
  // Every item is added before any is read, so each find also shows that no later add overwrote
  // it.
  for (const auto& c : cases)
    ASSERT_EQ(keychain.add(c.service, c.account, c.data), KeychainStatus::ok) << c.service;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.service);
    auto found = keychain.find(c.service, c.account);
    EXPECT_EQ(found.status, KeychainStatus::ok);
    EXPECT_EQ(found.data, c.data);
  }
}

TEST(Keychain, ItemsOutliveTheObjectAndAreSharedBetweenInstances) {
  TempDir dir;
  {
    // The inner scope destroys this object before the next one opens, so the item must come back
    // from the folder, not from memory.
    Keychain first(dir.path());
    ASSERT_EQ(first.add("koru_device_token_service", "koru_device_token_account", kit::toBytes("token-1")),
              KeychainStatus::ok);
  }
  Keychain restarted(dir.path());
  EXPECT_EQ(restarted.find("koru_device_token_service", "koru_device_token_account").data,
            kit::toBytes("token-1"));

  // Two apps on one device: each sees the other's latest writes at once.
  Keychain appA(dir.path());
  Keychain appB(dir.path());
  // A save through one instance is visible to a find through another with no reopening, and the
  // same holds for update and remove.
  ASSERT_EQ(appA.save("koru_share_login_model_service", "koru_share_login_model_account", kit::toBytes("v1")),
            KeychainStatus::ok);
  EXPECT_EQ(appB.find("koru_share_login_model_service", "koru_share_login_model_account").data,
            kit::toBytes("v1"));
  ASSERT_EQ(
      appB.update("koru_share_login_model_service", "koru_share_login_model_account", kit::toBytes("v2")),
      KeychainStatus::ok);
  EXPECT_EQ(appA.find("koru_share_login_model_service", "koru_share_login_model_account").data,
            kit::toBytes("v2"));
  ASSERT_EQ(appA.remove("koru_share_login_model_service", "koru_share_login_model_account"),
            KeychainStatus::ok);
  EXPECT_EQ(appB.find("koru_share_login_model_service", "koru_share_login_model_account").status,
            KeychainStatus::notFound);
}

TEST(Keychain, AnotherProcessSeesTheSameItems) {
  TempDir dir;
  Keychain keychain(dir.path());
  ASSERT_EQ(keychain.add("parent", "item", kit::toBytes("from parent")), KeychainStatus::ok);

  // The child reads the parent's item, then both processes write at the same time.
  constexpr int kWrites = 10;
  // The child builds its own Keychain on the same folder rather than using the parent's object.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Keychain other(dir.path());
    bool ok = other.find("parent", "item").data == kit::toBytes("from parent");
    for (int i = 0; i < kWrites; ++i) {
      // The save is evaluated before the && so every write runs even after an earlier one failed.
      ok = other.save("child", std::to_string(i), kit::toBytes("c" + std::to_string(i))) ==
               KeychainStatus::ok &&
           ok;
    }
    // _exit skips test teardown in the child; its verdict travels only in the exit code.
    _exit(ok ? 0 : 1);
  }
  for (int i = 0; i < kWrites; ++i) {
    EXPECT_EQ(keychain.save("parent", std::to_string(i), kit::toBytes("p" + std::to_string(i))),
              KeychainStatus::ok);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A crashed child has no meaningful exit code, so normal exit is checked first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (int i = 0; i < kWrites; ++i) {
    EXPECT_EQ(keychain.find("child", std::to_string(i)).data, kit::toBytes("c" + std::to_string(i)));
    EXPECT_EQ(keychain.find("parent", std::to_string(i)).data, kit::toBytes("p" + std::to_string(i)));
  }
}

TEST(Keychain, ConcurrentFirstUseAgreesOnOneKey) {
  TempDir dir;
  constexpr int kThreads = 8;
  std::vector<KeychainStatus> results(kThreads, KeychainStatus::failure);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // Each thread opens the still-empty folder at once, so all race to create the key; if two kept
    // different keys, some items would not read back below.
    threads.emplace_back([&, i] {
      Keychain keychain(dir.path());
      results[static_cast<std::size_t>(i)] =
          keychain.add("svc", std::to_string(i), kit::toBytes("data" + std::to_string(i)));
    });
  }
  for (auto& t : threads) t.join();
  Keychain keychain(dir.path());
  for (int i = 0; i < kThreads; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(results[static_cast<std::size_t>(i)], KeychainStatus::ok);
    EXPECT_EQ(keychain.find("svc", std::to_string(i)).data, kit::toBytes("data" + std::to_string(i)));
  }
  // Only the key file and the database remain: no leftover temporary key files.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename());
  // directory_iterator gives no order, so names are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{Keychain::kFileName, Keychain::kKeyFileName}));
}

TEST(Keychain, FilesAreOwnerOnlyAndHoldNoSecretInClear) {
  TempDir dir;
  Keychain keychain(dir.path());
  const std::string secret = "pattern-secret-5f4dcc3b5aa765d61d8327deb882cf99";
  ASSERT_EQ(keychain.add(kService, "10086", kit::toBytes(secret)), KeychainStatus::ok);
  // The update makes the check cover a rewritten row too; the shared prefix below catches either
  // version.
  ASSERT_EQ(keychain.update(kService, "10086", kit::toBytes(secret + "-2")), KeychainStatus::ok);

  const auto db = dir / Keychain::kFileName;
  const auto keyFile = dir / Keychain::kKeyFileName;
  EXPECT_EQ(modeOf(db), 0600u);
  EXPECT_EQ(modeOf(keyFile), 0600u);
  // The key file holds exactly a 32-byte key and nothing else.
  EXPECT_EQ(std::filesystem::file_size(keyFile), 32u);
  const auto raw = fileBytes(db);
  EXPECT_FALSE(raw.empty());
  EXPECT_FALSE(contains(raw, secret));
  EXPECT_FALSE(contains(raw, "pattern-secret"));
  EXPECT_TRUE(contains(raw, kService));  // the names are attributes, stored plainly; the data is not
}

TEST(Keychain, ChangedItemsReadAsDamaged) {
  TempDir dir;
  Keychain keychain(dir.path());
  ASSERT_EQ(keychain.add("svc", "a", kit::toBytes("alpha")), KeychainStatus::ok);
  ASSERT_EQ(keychain.add("svc", "b", kit::toBytes("bravo")), KeychainStatus::ok);
  const auto db = dir / Keychain::kFileName;

  // One item's sealed data copied over another's: it must not read as the other's data.
  execRaw(db, "UPDATE items SET data = (SELECT data FROM items WHERE account = 'a') WHERE account = 'b'");
  // The copied blob is sealed validly but for another item, so reading it as damaged means the
  // seal is tied to the item it belongs to.
  EXPECT_EQ(keychain.find("svc", "b").status, KeychainStatus::damaged);
  EXPECT_TRUE(keychain.find("svc", "a").found());

  // A flipped bit anywhere: in the nonce, the cipher text or the tag.
  for (std::size_t index : {3u, 14u, 20u}) {
    SCOPED_TRACE(index);
    ASSERT_EQ(keychain.save("svc", "a", kit::toBytes("alpha")), KeychainStatus::ok);
    flipStoredByte(db, "a", index);
    EXPECT_EQ(keychain.find("svc", "a").status, KeychainStatus::damaged);
  }
  // A one-byte blob is too short to be sealed data and still reads as damaged, not failure.
  execRaw(db, "UPDATE items SET data = x'01' WHERE account = 'a'");
  EXPECT_EQ(keychain.find("svc", "a").status, KeychainStatus::damaged);

  // A damaged item can be written over.
  EXPECT_EQ(keychain.save("svc", "a", kit::toBytes("again")), KeychainStatus::ok);
  EXPECT_EQ(keychain.find("svc", "a").data, kit::toBytes("again"));

  // A replaced install key leaves the old items unreadable rather than wrong.
  std::filesystem::remove(dir / Keychain::kKeyFileName);
  // Reading as damaged straight after the key file goes shows the old key is not reused from
  // memory.
  EXPECT_EQ(keychain.find("svc", "a").status, KeychainStatus::damaged);
  EXPECT_EQ(keychain.save("svc", "c", kit::toBytes("new key")), KeychainStatus::ok);
  EXPECT_EQ(keychain.find("svc", "a").status, KeychainStatus::damaged);
  EXPECT_EQ(keychain.find("svc", "c").data, kit::toBytes("new key"));
}

TEST(Keychain, UnusableStorageIsAFailureNotAMissingItem) {
  {
    TempDir dir;
    // Text under the database name is not SQLite; every call must report failure, never notFound,
    // so broken storage is not mistaken for a missing item.
    std::ofstream(dir / Keychain::kFileName)
        << "this is not a database, just some text long enough to be read";
    Keychain keychain(dir.path());
    EXPECT_EQ(keychain.find("svc", "a").status, KeychainStatus::failure);
    EXPECT_EQ(keychain.add("svc", "a", kit::toBytes("x")), KeychainStatus::failure);
    EXPECT_EQ(keychain.update("svc", "a", kit::toBytes("x")), KeychainStatus::failure);
    EXPECT_EQ(keychain.remove("svc", "a"), KeychainStatus::failure);
  }
  {
    TempDir dir;
    // A regular file sits where the keychain folder should be created.
    std::ofstream(dir / "device") << "a file where the folder should be";
    Keychain keychain(dir / "device");
    EXPECT_EQ(keychain.find("svc", "a").status, KeychainStatus::failure);
    EXPECT_EQ(keychain.save("svc", "a", kit::toBytes("x")), KeychainStatus::failure);
  }
  {
    TempDir dir;
    // A 5-byte key file cannot be a 32-byte key, so sealing with it fails.
    std::ofstream(dir / Keychain::kKeyFileName) << "short";
    Keychain keychain(dir.path());
    EXPECT_EQ(keychain.add("svc", "a", kit::toBytes("x")), KeychainStatus::failure);
    EXPECT_EQ(keychain.find("svc", "a").status, KeychainStatus::notFound);  // nothing was stored
  }
}

TEST(Keychain, ALockedFileIsWaitedForUntilFreeNeverAFailure) {
  TempDir dir;
  Keychain keychain(dir.path());
  ASSERT_EQ(keychain.add("svc", "a", kit::toBytes("alpha")), KeychainStatus::ok);
  // Another process writing a moment longer than usual is waited for by default.
  EXPECT_GE(Keychain().busyTimeout(), std::chrono::seconds(5));

  // Another connection holds the file locked for writing, as a second app saving would.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir / Keychain::kFileName).c_str(), &other), SQLITE_OK);
  // The exclusive transaction blocks the keychain's reads and writes until COMMIT.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

  // Each call meets the lock, past its short time-out, more than once before the lock goes.
  std::mutex mutex;
  std::condition_variable changed;
  int retries = 0;
  // The observer runs on the caller thread while the main thread waits on the count, so both sides
  // use the mutex.
  Keychain::setBusyRetryObserverForTesting([&] {
    std::lock_guard<std::mutex> guard(mutex);
    ++retries;
    changed.notify_all();
  });
  // A 1 ms wait expires almost at once, so the keychain's own retrying, not one long SQLite wait,
  // has to carry each call through the lock.
  keychain.setBusyTimeout(std::chrono::milliseconds(1));
  KeychainStatus saved = KeychainStatus::failure, removed = KeychainStatus::failure;
  Keychain::FindResult found;
  std::thread caller([&] {
    found = keychain.find("svc", "a");
    saved = keychain.save("svc", "b", kit::toBytes("bravo"));
    removed = keychain.remove("svc", "a");
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    // Three retries prove the calls really met the lock before it is released; without this, the
    // commit could land before the caller ran.
    changed.wait(lock, [&] { return retries >= 3; });
  }
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  caller.join();
  // Cleared before the checks so no later retry calls into references to this test's locals.
  Keychain::setBusyRetryObserverForTesting(nullptr);
  EXPECT_EQ(found.data, kit::toBytes("alpha"));  // not "failure", not "no such item"
  EXPECT_EQ(saved, KeychainStatus::ok);
  EXPECT_EQ(removed, KeychainStatus::ok);
  EXPECT_EQ(keychain.find("svc", "b").data, kit::toBytes("bravo"));
  EXPECT_EQ(keychain.find("svc", "a").status, KeychainStatus::notFound);
}

// Processes writing at once, each waiting only a moment for the file: contention alone loses none
// of their writes.
TEST(Keychain, WritersInSeveralProcessesLoseNothingToContention) {
  TempDir dir;
  // A temporary Keychain seeds the shared row, so every later save to it replaces.
  ASSERT_EQ(Keychain(dir.path()).save("svc", "shared", kit::toBytes("0")), KeychainStatus::ok);
  constexpr int kProcesses = 4;
  constexpr int kWrites = 20;
  int start[2];
  // A start gate: each child blocks reading one byte until the parent writes them all, so writers
  // begin together.
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> writers;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      Keychain keychain(dir.path());
      // A 1 ms timeout pushes contention into the keychain's retry path.
      keychain.setBusyTimeout(std::chrono::milliseconds(1));
      char byte = 0;
      if (::read(start[0], &byte, 1) != 1) _exit(2);
      int failed = 0;
      for (int i = 0; i < kWrites; ++i) {
        const std::string account = std::to_string(p) + "-" + std::to_string(i);
        if (keychain.add("svc", account, kit::toBytes(account)) != KeychainStatus::ok) ++failed;
        // Any status other than ok, on either call, fails the child's exit code.
        if (keychain.save("svc", "shared", kit::toBytes(account)) != KeychainStatus::ok) ++failed;
      }
      _exit(failed == 0 ? 0 : 1);
    }
    writers.push_back(writer);
  }
  // One byte per child; each child's read takes exactly one.
  ASSERT_EQ(::write(start[1], std::string(kProcesses, 'G').data(), kProcesses), kProcesses);
  for (pid_t writer : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
  }
  ::close(start[0]);
  ::close(start[1]);
  Keychain keychain(dir.path());
  for (int p = 0; p < kProcesses; ++p) {
    for (int i = 0; i < kWrites; ++i) {
      const std::string account = std::to_string(p) + "-" + std::to_string(i);
      EXPECT_EQ(keychain.find("svc", account).data, kit::toBytes(account));
    }
  }
}

TEST(Keychain, FilesOthersCanReadAreNarrowedWhenOursAndRefusedWhenNot) {
  for (const char* name : {Keychain::kKeyFileName, Keychain::kFileName}) {
    // Each mode wider than 0600, including 0700, must be narrowed to exactly 0600 by the next
    // find, which still returns the data.
    for (unsigned mode : {0644u, 0666u, 0640u, 0604u, 0700u}) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(mode));
      TempDir dir;
      Keychain keychain(dir.path());
      ASSERT_EQ(keychain.add("svc", "a", kit::toBytes("alpha")), KeychainStatus::ok);
      ASSERT_EQ(chmod((dir / name).c_str(), mode), 0);
      EXPECT_EQ(keychain.find("svc", "a").data, kit::toBytes("alpha"));
      EXPECT_EQ(modeOf(dir / name), 0600u);
    }
  }

  // A file of someone else's: whoever owns it can read or replace it, so the keychain will not use
  // it and leaves it as it is. Only root can hand a file to another user.
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  for (const char* name : {Keychain::kKeyFileName, Keychain::kFileName}) {
    SCOPED_TRACE(name);
    TempDir dir;
    Keychain keychain(dir.path());
    ASSERT_EQ(keychain.add("svc", "a", kit::toBytes("alpha")), KeychainStatus::ok);
    // The file is handed to a different user and group, then made readable by others.
    ASSERT_EQ(chown((dir / name).c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod((dir / name).c_str(), 0644), 0);
    EXPECT_EQ(keychain.find("svc", "a").status, KeychainStatus::failure);
    EXPECT_EQ(keychain.save("svc", "b", kit::toBytes("bravo")), KeychainStatus::failure);
    // The mode is left at 0644, so the keychain did not chmod a file it does not own.
    EXPECT_EQ(modeOf(dir / name), 0644u);
  }
}

TEST(Keychain, SharedKeychainLivesInTheDeviceFolder) {
  TempDir dir;
  // shared() resolves its folder under the configured root as "device", whatever the app
  // identifier.
  kit::AppFolders::configure(dir.path(), "com.varno.finance");
  EXPECT_EQ(Keychain::shared().folder(), dir / "device");
  ASSERT_EQ(Keychain::shared().save("KestrovaPatternPassword", "10086", kit::toBytes("md5")),
            KeychainStatus::ok);
  EXPECT_TRUE(std::filesystem::exists(dir / "device" / Keychain::kFileName));

  // Another app on the same device reads the same item.
  kit::AppFolders::configure(dir.path(), "com.varno.other");
  // After reconfiguring with another app identifier, both shared() and a default-constructed
  // Keychain reach the same item.
  EXPECT_EQ(Keychain::shared().find("KestrovaPatternPassword", "10086").data, kit::toBytes("md5"));
  EXPECT_EQ(Keychain().find("KestrovaPatternPassword", "10086").data, kit::toBytes("md5"));
}

// Another process holds the file locked for longer than a call may wait: each call gives up with
// a clear `busy`, writes nothing, and once the lock goes everything acknowledged earlier is there.
TEST(Keychain, AFileHeldLockedByAnotherProcessGivesBusyAfterTheWaitLimit) {
  TempDir dir;
  Keychain keychain(dir.path());
  ASSERT_EQ(keychain.save("svc", "a", kit::toBytes("alpha")), KeychainStatus::ok);
  // By default the overall wait limit is no shorter than the default busy timeout.
  EXPECT_GE(Keychain().waitLimit(), Keychain::kDefaultBusyTimeout);

  int locked[2], done[2];
  ASSERT_EQ(::pipe(locked), 0);
  ASSERT_EQ(::pipe(done), 0);
  // The holder takes the exclusive lock, signals through one pipe, then blocks on the other until
  // the parent has finished probing, so the lock is held for every call below.
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    sqlite3* other = nullptr;
    if (sqlite3_open((dir / Keychain::kFileName).c_str(), &other) != SQLITE_OK) _exit(2);
    if (sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) _exit(3);
    char byte = 'L';
    if (::write(locked[1], &byte, 1) != 1) _exit(4);
    if (::read(done[0], &byte, 1) != 1) _exit(5);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(locked[0], &byte, 1), 1);

  // Each SQLite wait lasts 20 ms; a call gives up after 100 ms in all.
  keychain.setBusyTimeout(std::chrono::milliseconds(20));
  keychain.setWaitLimit(std::chrono::milliseconds(100));
  // Resets BusyStores' busy marks and its waitsRunOut counter, so the count below starts from
  // zero.
  kit::BusyStores::resetForTesting();
  EXPECT_EQ(keychain.find("svc", "a").status, KeychainStatus::busy);
  EXPECT_EQ(keychain.save("svc", "b", kit::toBytes("bravo")), KeychainStatus::busy);
  EXPECT_EQ(keychain.add("svc", "c", kit::toBytes("charlie")), KeychainStatus::busy);
  EXPECT_EQ(keychain.remove("svc", "a"), KeychainStatus::busy);
  // Only the first call waited: the others found the file marked busy and tried once.
  EXPECT_EQ(kit::BusyStores::waitsRunOut(), 1);
  {
    // On the main thread no wait is longer than the main thread's, whatever the keychain's limit:
    // this one would be a minute, and the file is still held. (The bound checked is generous:
    // the figure is the main thread's wait, 50 ms.)
    testsupport::ManualTime time;  // binds the main run loop to this thread
    // Caps waits on the main thread at 50 ms, whatever limit the keychain sets.
    kit::BusyStores::resetForTesting(std::chrono::milliseconds(50));
    keychain.setWaitLimit(std::chrono::minutes(1));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(keychain.find("svc", "a").status, KeychainStatus::busy);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // After the reset, the count again shows only this call's one wait running out.
    EXPECT_EQ(kit::BusyStores::waitsRunOut(), 1);
    keychain.setWaitLimit(std::chrono::milliseconds(100));
  }

  // Releases the holder, which commits and closes, freeing the file.
  ASSERT_EQ(::write(done[1], "R", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {locked[0], locked[1], done[0], done[1]}) ::close(fd);

  EXPECT_EQ(keychain.find("svc", "a").data, kit::toBytes("alpha"));
  // Calls that returned busy must have written nothing.
  EXPECT_EQ(keychain.find("svc", "b").status, KeychainStatus::notFound);
  EXPECT_EQ(keychain.find("svc", "c").status, KeychainStatus::notFound);
  EXPECT_EQ(keychain.save("svc", "b", kit::toBytes("bravo")), KeychainStatus::ok);
  EXPECT_FALSE(kit::BusyStores::isBusy((dir / Keychain::kFileName).string())) << "free again once got";
  // Leaves BusyStores clean for later tests.
  kit::BusyStores::resetForTesting();
}

TEST(Keychain, StatusNames) {
  // The names spell the enumerators and are what PrintTo shows in failure messages.
  EXPECT_STREQ(kit::keychainStatusName(KeychainStatus::ok), "ok");
  EXPECT_STREQ(kit::keychainStatusName(KeychainStatus::notFound), "notFound");
  EXPECT_STREQ(kit::keychainStatusName(KeychainStatus::damaged), "damaged");
  EXPECT_STREQ(kit::keychainStatusName(KeychainStatus::busy), "busy");
}

}  // namespace
