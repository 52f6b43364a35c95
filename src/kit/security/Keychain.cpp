/*
 * Stores secrets under a (service, account) pair in a SQLite table. Each secret is sealed with
 * AES-256-GCM under a 32-byte install key kept in its own owner-only file in the same folder. A
 * write makes sure the folder exists, reads or creates the key, and seals the data with service
 * and account bound in as associated data, then runs one SQL statement. A find reads the sealed
 * row first and only then reads the key to unseal it. Every database step goes through
 * untilNotBusy, which opens a fresh connection per try and retries while SQLite reports the file
 * busy or locked. A process-wide observer, set by tests, is called between those retries.
 */
#include "kit/security/Keychain.h"

#include <fcntl.h>
#include <mbedtls/gcm.h>
#include <mbedtls/platform_util.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "kit/foundation/AppFolders.h"
#include "kit/foundation/BusyStores.h"
#include "kit/security/Random.h"

namespace kit {

namespace {

// 32 bytes makes the GCM key AES-256, and the key file must hold exactly this many.
constexpr std::size_t kKeySize = 32;
// A fresh random nonce of this size is drawn for every seal.
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
// The first byte of every sealed blob; unseal refuses any other value.
constexpr std::uint8_t kSealVersion = 1;

// secure_delete makes SQLite overwrite deleted content, so a replaced or removed sealed item does
// not linger in free pages. The composite primary key allows one row per pair, which is what lets
// an insert report a duplicate.
constexpr const char* kSchema =
    "PRAGMA secure_delete = ON;"
    "CREATE TABLE IF NOT EXISTS items ("
    " service TEXT NOT NULL,"
    " account TEXT NOT NULL,"
    " data BLOB NOT NULL,"
    " PRIMARY KEY (service, account))";

// The install key, wiped from memory when done with.
struct InstallKey {
  Bytes bytes;
  // Wipes the bytes while the vector still owns them, on every path that leaves a holder's scope.
  ~InstallKey() { mbedtls_platform_zeroize(bytes.data(), bytes.size()); }
};

// A keychain file must be a regular file of ours that nobody else can read: wider access on a file
// of ours is narrowed back to 0600, and a file of someone else's is refused, since whoever owns it
// can read or change it whatever its mode says.
bool ownerOnly(int fd) {
  struct stat st {};
  // fstat works on the open descriptor, so the checks apply to the very file being read or
  // written. A directory, a device or another user's file fails.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
  // A mode such as 0644 is narrowed in place; if fchmod fails, the file is refused.
  return (st.st_mode & 07777) == 0600 || ::fchmod(fd, 0600) == 0;
}

// missing is kept apart from failure: a writer may then create the key, while a reader reports the
// key as lost.
enum class KeyRead { ok, missing, failure };

KeyRead readKey(const std::filesystem::path& path, InstallKey& key) {
  // O_NOFOLLOW refuses a symbolic link placed where the key file should be.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT ? KeyRead::missing : KeyRead::failure;
  if (!ownerOnly(fd)) {
    ::close(fd);
    return KeyRead::failure;
  }
  // One byte more than a key is asked for, so an over-long file is caught: a 33-byte file gives
  // got == 33 and fails.
  key.bytes.assign(kKeySize + 1, 0);
  std::size_t got = 0;
  while (got < key.bytes.size()) {
    const ssize_t n = ::read(fd, key.bytes.data() + got, key.bytes.size() - got);
    // A read cut short by a signal is retried; end of file or an error ends the loop.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // A short file (for example 31 bytes) or a long one counts as failure, not missing, so no new
  // key is made over it.
  if (got != kKeySize) return KeyRead::failure;
  // Drops the spare byte, leaving the 32 key bytes.
  key.bytes.resize(kKeySize);
  return KeyRead::ok;
}

bool writeAll(int fd, const Bytes& bytes) {
  std::size_t done = 0;
  // Loops because write may take fewer bytes than asked; a failed or zero-length write returns
  // false.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Writes a fresh key under a private name and links it into place, so a reader never sees half a key
// and, when two processes race, both end up with the one that got there first.
bool createKey(const std::filesystem::path& folder, const std::filesystem::path& path) {
  InstallKey fresh;
  auto random = randomBytes(kKeySize);
  auto suffix = randomBytes(8);
  if (!random || !suffix) return false;
  fresh.bytes = std::move(*random);
  // A hidden name with 8 random bytes as hex, so racing processes never share a temporary file.
  const auto temp = folder / ("." + std::string(Keychain::kKeyFileName) + "." + hexString(*suffix));
  // O_EXCL makes the open fail rather than reuse a file already at that name.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // fchmod sets exactly 0600 whatever the umask did to the creation mode. fsync puts the key on
  // disk before it gets its real name.
  const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, fresh.bytes) && ::fsync(fd) == 0;
  ::close(fd);
  // link fails with EEXIST when another process linked its key first. That still counts as
  // success, and the read that follows picks up that other key.
  const bool linked = written && (::link(temp.c_str(), path.c_str()) == 0 || errno == EEXIST);
  ::unlink(temp.c_str());
  return linked;
}

KeyRead installKey(const std::filesystem::path& folder, bool create, InstallKey& key) {
  const auto path = folder / Keychain::kKeyFileName;
  KeyRead read = readKey(path, key);
  // Only a writer creates a key. It then reads back from the final path rather than keeping its
  // own bytes, since a racing process's key may have won.
  if (read == KeyRead::missing && create) {
    if (!createKey(folder, path)) return KeyRead::failure;
    read = readKey(path, key);
  }
  return read;
}

Bytes associatedData(std::string_view service, std::string_view account) {
  // A fixed label first, then each part as an 8-byte little-endian length followed by its bytes.
  // The lengths keep splits apart: service "ab" with account "c" and service "a" with account "bc"
  // give different data, so a blob moved to another row fails to unseal.
  Bytes out = toBytes("kestrova-keychain-item");
  for (std::string_view part : {service, account}) {
    std::uint64_t length = part.size();
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

class Gcm {
 public:
  explicit Gcm(const InstallKey& key) {
    mbedtls_gcm_init(&ctx_);
    // A failed key setup is recorded in ready_; seal and unseal check it before any use.
    ready_ = mbedtls_gcm_setkey(&ctx_, MBEDTLS_CIPHER_ID_AES, key.bytes.data(), kKeySize * 8) == 0;
  }
  ~Gcm() { mbedtls_gcm_free(&ctx_); }
  Gcm(const Gcm&) = delete;
  Gcm& operator=(const Gcm&) = delete;

  bool ready() const { return ready_; }
  mbedtls_gcm_context* get() { return &ctx_; }

 private:
  mbedtls_gcm_context ctx_;
  bool ready_ = false;
};

// version (1) | nonce (12) | cipher text | tag (16)
std::optional<Bytes> seal(const InstallKey& key, std::string_view service, std::string_view account,
                          const Bytes& data) {
  // Without random bytes for the nonce, nothing is sealed.
  auto nonce = randomBytes(kNonceSize);
  Gcm gcm(key);
  if (!nonce || !gcm.ready()) return std::nullopt;
  const Bytes aad = associatedData(service, account);
  // The cipher text is as long as the data, so 10 bytes of data seal into 1 + 12 + 10 + 16 = 39
  // bytes.
  Bytes out(1 + kNonceSize + data.size() + kTagSize);
  out[0] = kSealVersion;
  std::copy(nonce->begin(), nonce->end(), out.begin() + 1);
  std::uint8_t* cipher = out.data() + 1 + kNonceSize;
  // The tag is written straight after the cipher text at the end of the blob, and it also covers
  // the associated data.
  if (mbedtls_gcm_crypt_and_tag(gcm.get(), MBEDTLS_GCM_ENCRYPT, data.size(), nonce->data(), kNonceSize,
                                aad.data(), aad.size(), data.data(), cipher, kTagSize,
                                cipher + data.size()) != 0) {
    return std::nullopt;
  }
  return out;
}

std::optional<Bytes> unseal(const InstallKey& key, std::string_view service, std::string_view account,
                            const Bytes& blob) {
  // The shortest valid blob is 29 bytes (empty data). Anything shorter, or with another version
  // byte, is refused before any decryption.
  if (blob.size() < 1 + kNonceSize + kTagSize || blob[0] != kSealVersion) return std::nullopt;
  Gcm gcm(key);
  if (!gcm.ready()) return std::nullopt;
  const Bytes aad = associatedData(service, account);
  const std::size_t length = blob.size() - 1 - kNonceSize - kTagSize;
  const std::uint8_t* nonce = blob.data() + 1;
  const std::uint8_t* cipher = nonce + kNonceSize;
  Bytes out(length);
  // The tag is checked against the nonce, the cipher text and the service and account. A wrong
  // key, a changed byte or a blob from another row makes this fail, and unseal gives none.
  if (mbedtls_gcm_auth_decrypt(gcm.get(), length, nonce, kNonceSize, aad.data(), aad.size(), cipher + length,
                               kTagSize, cipher, out.data()) != 0) {
    return std::nullopt;
  }
  return out;
}

class Database {
 public:
  // sqlite3_close_v2 accepts a null handle, so a Database whose open stopped early can still be
  // destroyed.
  ~Database() { sqlite3_close_v2(db_); }

  // Creates the file with owner-only access before SQLite sees it; SQLite gives its journal the same mode.
  // Waits for another connection's lock are SQLite's own retries, up to `busyTimeout`. SQLITE_OK, or
  // the code that stopped it (SQLITE_CANTOPEN when the file is not ours).
  int open(const std::filesystem::path& path, std::chrono::milliseconds busyTimeout) {
    // The descriptor serves only the ownership check and is closed again; SQLite then opens the
    // path itself.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return SQLITE_CANTOPEN;
    const bool owned = ownerOnly(fd);
    ::close(fd);
    if (!owned) return SQLITE_CANTOPEN;
    // NOMUTEX fits here because each connection lives only for one try on one thread.
    const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return rc;
    // Extended codes let write tell SQLITE_CONSTRAINT_PRIMARYKEY apart; isBusy masks them back to
    // the primary code.
    sqlite3_extended_result_codes(db_, 1);
    // Clamped to 0..INT_MAX because sqlite3_busy_timeout takes an int count of milliseconds.
    const auto waitMs = std::clamp<std::chrono::milliseconds::rep>(busyTimeout.count(), 0, INT_MAX);
    sqlite3_busy_timeout(db_, static_cast<int>(waitMs));
    // The schema runs on every open, so the first read or write creates the table. Its result is
    // the open's result, so a lock met here is retried like any other busy state.
    return sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr);
  }

  sqlite3* get() const { return db_; }
  // Rows changed by the last statement on this connection; update and remove use it to tell
  // notFound.
  int changes() const { return sqlite3_changes(db_); }

 private:
  sqlite3* db_ = nullptr;
};

class Statement {
 public:
  Statement(const Database& db, const char* sql) {
    // A failed prepare leaves stmt_ null; prepared_ keeps the code so that a busy prepare can be
    // retried.
    prepared_ = sqlite3_prepare_v2(db.get(), sql, -1, &stmt_, nullptr);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool valid() const { return stmt_ != nullptr; }
  int prepared() const { return prepared_; }
  bool bind(int index, std::string_view text) {
    // An empty text must still bind as text, not NULL.
    return sqlite3_bind_text(stmt_, index, text.empty() ? "" : text.data(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
  }
  bool bind(int index, const Bytes& blob) {
    // A zero-length blob must still bind as a blob, not NULL.
    static const std::uint8_t empty = 0;
    return sqlite3_bind_blob(stmt_, index, blob.empty() ? &empty : blob.data(), static_cast<int>(blob.size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
  }
  int step() { return sqlite3_step(stmt_); }
  Bytes blobColumn(int column) {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    // sqlite3_column_blob gives null for a zero-length blob, which becomes empty Bytes here.
    return data ? Bytes(data, data + sqlite3_column_bytes(stmt_, column)) : Bytes();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int prepared_ = SQLITE_OK;
};

// Another connection held the file past the busy time-out, or SQLite gave up at once to avoid a
// deadlock between two writers: the work is tried again, until the wait limit.
bool isBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

// Guards busyObserver, which tests set and any retrying thread calls.
std::mutex busyObserverMutex;
std::function<void()> busyObserver;

// Runs `attempt` until it gives a status: it gives none when it met a busy file. Each try waits in
// SQLite for at most `busyTimeout`, all tries together for at most `waitLimit` (as BusyStores allows:
// once a wait for this file ran out, only one try, without waiting, until a call gets the file);
// past that the call gives up with `gaveUp`. The first try always runs.
template <typename Result, typename Attempt>
Result untilNotBusy(const std::filesystem::path& file, std::chrono::milliseconds busyTimeout,
                    std::chrono::milliseconds waitLimit, Result gaveUp, Attempt&& attempt) {
  using std::chrono::milliseconds;
  const std::string store = file.string();
  const auto limit = BusyStores::waitFor(store, waitLimit);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (int tries = 0;; ++tries) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    // Once the deadline has passed, the whole limit is recorded against the file before giving up.
    if (tries > 0 && left.count() <= 0) {
      BusyStores::noteBusy(store, limit);
      return gaveUp;
    }
    // Each try's SQLite wait is the time left, capped at busyTimeout and never negative: 300 ms
    // left with a 100 ms time-out gives 100 ms.
    if (auto status = attempt(std::clamp(left, milliseconds(0), busyTimeout))) {
      // Only a call that met the file busy waited for it.
      BusyStores::noteFree(store,
                           tries > 0 ? std::clamp(limit - left, milliseconds(0), limit) : milliseconds(0));
      // The time reported as waited is the limit minus what was left: a 1000 ms limit with 700 ms
      // left reports 300 ms.
      return *status;
    }
    {
      std::lock_guard<std::mutex> guard(busyObserverMutex);
      // Called under the mutex, so a test replacing the observer cannot race a retry.
      if (busyObserver) busyObserver();
    }
    // Short pauses, growing to a few milliseconds: the holder is usually done by then.
    const auto pause = std::chrono::microseconds(100 << std::min(tries, 6));
    // Never sleeps past the deadline: with 2 ms left, a 6400 µs pause becomes 2 ms.
    std::this_thread::sleep_for(std::min<std::chrono::microseconds>(pause, std::max(left, milliseconds(0))));
  }
}

bool prepareFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  // Errors land in ec rather than being thrown; is_directory then decides, so a folder that
  // already existed passes.
  std::filesystem::create_directories(folder, ec);
  return std::filesystem::is_directory(folder, ec);
}

enum class Write { insert, update, upsert };

KeychainStatus write(const std::filesystem::path& folder, std::chrono::milliseconds busyTimeout,
                     std::chrono::milliseconds waitLimit, Write kind, std::string_view service,
                     std::string_view account, const Bytes& data) {
  if (!prepareFolder(folder)) return KeychainStatus::failure;
  InstallKey key;
  // Writers create the install key when it is missing.
  if (installKey(folder, true, key) != KeyRead::ok) return KeychainStatus::failure;
  // Sealed once, before the retries, so every try writes the same nonce and blob.
  auto sealed = seal(key, service, account, data);
  if (!sealed) return KeychainStatus::failure;

  // All three statements take the data as ?1, the service as ?2 and the account as ?3, so one
  // binding step serves each kind.
  const char* sql = nullptr;
  switch (kind) {
    case Write::insert:
      // Fails on the primary key when the pair exists, which is reported as duplicate.
      sql = "INSERT INTO items (data, service, account) VALUES (?1, ?2, ?3)";
      break;
    case Write::update:
      sql = "UPDATE items SET data = ?1 WHERE service = ?2 AND account = ?3";
      break;
    case Write::upsert:
      // For an existing pair, only its data is replaced.
      sql =
          "INSERT INTO items (data, service, account) VALUES (?1, ?2, ?3)"
          " ON CONFLICT (service, account) DO UPDATE SET data = excluded.data";
      break;
  }
  return untilNotBusy(folder / Keychain::kFileName, busyTimeout, waitLimit, KeychainStatus::busy,
                      [&](std::chrono::milliseconds wait) -> std::optional<KeychainStatus> {
                        // A new connection for each try, closed when the try ends, so no lock is
                        // held across the pauses.
                        Database db;
                        if (const int rc = db.open(folder / Keychain::kFileName, wait); rc != SQLITE_OK)
                          return isBusy(rc) ? std::nullopt : std::optional(KeychainStatus::failure);
                        Statement stmt(db, sql);
                        if (!stmt.valid())
                          return isBusy(stmt.prepared()) ? std::nullopt
                                                         : std::optional(KeychainStatus::failure);
                        if (!stmt.bind(1, *sealed) || !stmt.bind(2, service) || !stmt.bind(3, account))
                          return KeychainStatus::failure;
                        const int rc = stmt.step();
                        if (isBusy(rc)) return std::nullopt;
                        if (rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_UNIQUE)
                          return KeychainStatus::duplicate;
                        if (rc != SQLITE_DONE) return KeychainStatus::failure;
                        // An update that matched no row reports notFound instead of ok.
                        if (kind == Write::update && db.changes() == 0) return KeychainStatus::notFound;
                        return KeychainStatus::ok;
                      });
}

}  // namespace

const char* keychainStatusName(KeychainStatus status) {
  switch (status) {
    case KeychainStatus::ok:
      return "ok";
    case KeychainStatus::notFound:
      return "notFound";
    case KeychainStatus::duplicate:
      return "duplicate";
    case KeychainStatus::damaged:
      return "damaged";
    case KeychainStatus::failure:
      return "failure";
    case KeychainStatus::busy:
      return "busy";
  }
  // Reached only for a value outside the listed enumerators.
  return "unknown";
}

Keychain& Keychain::shared() {
  // Never destroyed: requests still on their way at exit read the session from it.
  static auto* keychain = new Keychain();
  return *keychain;
}

void Keychain::setBusyRetryObserverForTesting(std::function<void()> observer) {
  std::lock_guard<std::mutex> guard(busyObserverMutex);
  busyObserver = std::move(observer);
}

// A folder set on this keychain wins; otherwise the device folder from AppFolders is used.
std::filesystem::path Keychain::folder() const { return folder_ ? *folder_ : AppFolders::deviceDir(); }

// add refuses an existing pair, update refuses a missing one, and save inserts or replaces.
KeychainStatus Keychain::add(std::string_view service, std::string_view account, const Bytes& data) const {
  return write(folder(), busyTimeout_, waitLimit_, Write::insert, service, account, data);
}

KeychainStatus Keychain::update(std::string_view service, std::string_view account, const Bytes& data) const {
  return write(folder(), busyTimeout_, waitLimit_, Write::update, service, account, data);
}

KeychainStatus Keychain::save(std::string_view service, std::string_view account, const Bytes& data) const {
  return write(folder(), busyTimeout_, waitLimit_, Write::upsert, service, account, data);
}

Keychain::FindResult Keychain::find(std::string_view service, std::string_view account) const {
  const auto dir = folder();
  FindResult result;
  // Starts as failure, so every early return below that sets no status reports failure.
  result.status = KeychainStatus::failure;
  if (!prepareFolder(dir)) return result;
  // The sealed item; none when there is none; failure for a real error.
  using Read = std::pair<KeychainStatus, Bytes>;
  // The row is read before the key, so a missing item reports notFound even when no key file
  // exists.
  const auto [status, blob] = untilNotBusy(
      dir / kFileName, busyTimeout_, waitLimit_, Read{KeychainStatus::busy, {}},
      [&](std::chrono::milliseconds wait) -> std::optional<Read> {
        Database db;
        if (const int rc = db.open(dir / kFileName, wait); rc != SQLITE_OK)
          return isBusy(rc) ? std::nullopt : std::optional(Read{KeychainStatus::failure, {}});
        Statement stmt(db, "SELECT data FROM items WHERE service = ?1 AND account = ?2");
        if (!stmt.valid())
          return isBusy(stmt.prepared()) ? std::nullopt : std::optional(Read{KeychainStatus::failure, {}});
        if (!stmt.bind(1, service) || !stmt.bind(2, account)) return Read{KeychainStatus::failure, {}};
        const int rc = stmt.step();
        if (isBusy(rc)) return std::nullopt;
        if (rc == SQLITE_DONE) return Read{KeychainStatus::notFound, {}};
        if (rc != SQLITE_ROW) return Read{KeychainStatus::failure, {}};
        // Only the first row is read; the primary key allows no second.
        return Read{KeychainStatus::ok, stmt.blobColumn(0)};
      });
  // busy, notFound and failure are passed on with empty data.
  if (status != KeychainStatus::ok) {
    result.status = status;
    return result;
  }

  InstallKey key;
  // A reader never creates a key, since a new key could not open items sealed under the lost one.
  switch (installKey(dir, false, key)) {
    case KeyRead::ok:
      break;
    case KeyRead::missing:
      // A stored item whose key is gone can never be opened, so this reports damaged rather than
      // failure.
      result.status = KeychainStatus::damaged;
      return result;  // the key was lost
    case KeyRead::failure:
      // An unreadable, wrong-sized or foreign-owned key file leaves the status at failure.
      return result;
  }
  auto data = unseal(key, service, account, blob);
  // A failed tag check, a wrong version byte or a blob from another service or account all count
  // as damaged.
  if (!data) {
    result.status = KeychainStatus::damaged;
    return result;
  }
  result.status = KeychainStatus::ok;
  result.data = std::move(*data);
  return result;
}

KeychainStatus Keychain::remove(std::string_view service, std::string_view account) const {
  const auto dir = folder();
  // remove needs no key: it deletes the sealed row without opening it.
  if (!prepareFolder(dir)) return KeychainStatus::failure;
  return untilNotBusy(dir / kFileName, busyTimeout_, waitLimit_, KeychainStatus::busy,
                      [&](std::chrono::milliseconds wait) -> std::optional<KeychainStatus> {
                        Database db;
                        if (const int rc = db.open(dir / kFileName, wait); rc != SQLITE_OK)
                          return isBusy(rc) ? std::nullopt : std::optional(KeychainStatus::failure);
                        Statement stmt(db, "DELETE FROM items WHERE service = ?1 AND account = ?2");
                        if (!stmt.valid())
                          return isBusy(stmt.prepared()) ? std::nullopt
                                                         : std::optional(KeychainStatus::failure);
                        if (!stmt.bind(1, service) || !stmt.bind(2, account)) return KeychainStatus::failure;
                        const int rc = stmt.step();
                        if (isBusy(rc)) return std::nullopt;
                        if (rc != SQLITE_DONE) return KeychainStatus::failure;
                        // Deleting a pair that is not there reports notFound.
                        return db.changes() == 0 ? KeychainStatus::notFound : KeychainStatus::ok;
                      });
}

}  // namespace kit
