#include "platform/prefs/Prefs.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <optional>
#include <system_error>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/Log.h"
#include "platform/prefs/WalTail.h"

namespace dw {

namespace {

namespace fs = std::filesystem;

// Stamped into the file header so that a database written by anything else is recognised as
// not ours rather than read as an empty or half-matching store. 'DWpr'.
constexpr int kApplicationId = 0x44577072;
// Raise when the table layout changes; a file with another version is not ours to read.
constexpr int kSchemaVersion = 1;

// Only another program (a database browser) can hold SQLite's write lock while the game owns
// the store. Waiting longer than this would stall a frame for nothing, so the set is reported
// failed.
constexpr int kBusyTimeoutMs = 500;

// The type column; the numbers are in the file, so they never change.
enum StoredType : int { kTypeInt = 0, kTypeFloat = 1, kTypeString = 2 };

// Run inside the transaction that checked the file was empty.
constexpr const char* kCreateSchema =
    "CREATE TABLE prefs("
    "  key TEXT PRIMARY KEY NOT NULL,"
    "  type INTEGER NOT NULL CHECK (type IN (0, 1, 2)),"
    "  value"  // no declared type: SQLite keeps exactly the int, real or text it is given
    ") WITHOUT ROWID;"
    "PRAGMA application_id = 1146581106;"  // kApplicationId
    "PRAGMA user_version = 1;";            // kSchemaVersion
static_assert(kApplicationId == 1146581106 && kSchemaVersion == 1, "keep kCreateSchema in step");

using Value = std::variant<int, float, std::string>;

// Lets the cache be searched with a string_view without building a std::string per lookup.
struct KeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

bool IsDamageCode(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string UtcStamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

fs::path WithSuffix(const fs::path& p, std::string_view suffix) {
  fs::path out = p;
  out += suffix;
  return out;
}

// The files SQLite keeps beside a database; they belong to it and move with it.
constexpr std::string_view kSidecars[] = {"-wal", "-shm", "-journal"};

}  // namespace

struct Prefs::Impl {
  enum class Outcome { Ok, Damaged, Unavailable, Held, Newer };
  struct Attempt {
    Outcome outcome;
    std::string why;
  };

  fs::path file;
  std::unordered_map<std::string, Value, KeyHash, std::equal_to<>> cache;
  // Null when the store lives in memory only.
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  // The ownership lock on "<file>.lock", held from open to close; -1 when not held.
  int lockFd = -1;

  ~Impl() {
    Close();
    ReleaseLock();
  }

  void Close() {
    sqlite3_finalize(upsert);
    upsert = nullptr;
    // Closing the last connection checkpoints the WAL into the file and removes it.
    sqlite3_close_v2(db);
    db = nullptr;
  }

  // Released only after the connection is closed, so the next owner finds the WAL checkpointed.
  void ReleaseLock() {
    if (lockFd >= 0) close(lockFd);
    lockFd = -1;
  }

  // One process owns a store for as long as it has it open. Two writers would make each other's
  // sets wait out the busy timeout and fail, and one of them could judge the other's half-made
  // store damaged and rename it aside. flock belongs to the open file description, so the
  // kernel drops it when the owner dies however it dies, and a second store opened in the same
  // process is refused like a second process. The lock file is never deleted: deleting it
  // would let two processes each lock a different file of the same name.
  Attempt TakeLock() {
    const fs::path lockFile = WithSuffix(file, ".lock");
    lockFd = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd < 0) return {Outcome::Unavailable, "cannot open " + lockFile.string() + ": " + std::strerror(errno)};
    if (flock(lockFd, LOCK_EX | LOCK_NB) == 0) return {Outcome::Ok, {}};
    const int err = errno;
    ReleaseLock();
    if (err == EWOULDBLOCK) return {Outcome::Held, {}};
    return {Outcome::Unavailable, "cannot lock " + lockFile.string() + ": " + std::strerror(err)};
  }

  Attempt Fail(int rc, std::string_view what) {
    std::string why(what);
    why += ": ";
    why += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return {IsDamageCode(rc) ? Outcome::Damaged : Outcome::Unavailable, std::move(why)};
  }

  // Runs a statement that yields at most one row of one column, returned as text.
  int QueryOne(const char* sql, std::string* out) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(st, 0);
      *out = t ? reinterpret_cast<const char*>(t) : "";
      rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
      out->clear();
      rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    return rc;
  }

  int Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

  // Opens the file this process owns. The checks, the creation of a fresh table and the removal
  // of unusable rows happen in one write transaction, so nothing sees them half done.
  Attempt Open() {
    // A 0-byte file beside a WAL is a young store whose commits are all still in the WAL.
    std::error_code ec;
    const bool emptyFile = fs::is_regular_file(file, ec) && fs::file_size(file, ec) == 0 &&
                           !(fs::exists(WithSuffix(file, "-wal"), ec) && fs::file_size(WithSuffix(file, "-wal"), ec) > 0);
    // Read before SQLite opens the file: its first connection replays the log and rewrites it.
    const std::optional<WalTail> wal = WalTail::Read(WithSuffix(file, "-wal"));
    // NOMUTEX: the store is used from the main thread only, so SQLite's own locking buys nothing.
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) return Fail(rc, "cannot open");
    sqlite3_extended_result_codes(db, 1);
    // A write-protected file opens read-only without an error; every set would then fail.
    if (sqlite3_db_readonly(db, "main") == 1) return {Outcome::Unavailable, "the file is read-only"};
    // Only a program other than the game (a database browser) can hold SQLite's locks now.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // FULL: the WAL is synced on every commit, so a set that returned survives a power cut too
    // (NORMAL would only survive a crash of the game).
    if ((rc = Exec("PRAGMA synchronous = FULL")) != SQLITE_OK) return Fail(rc, "cannot set up");
    if ((rc = Exec("BEGIN IMMEDIATE")) != SQLITE_OK) return Fail(rc, "cannot read");
    Attempt a = CheckAndLoad();
    if (a.outcome != Outcome::Ok) {
      Exec("ROLLBACK");
      return a;
    }
    if ((rc = Exec("COMMIT")) != SQLITE_OK) {
      Exec("ROLLBACK");
      return Fail(rc, "cannot write");
    }
    // WAL: a commit appends to one file and a crash mid-commit leaves the old state readable.
    // Switched after the checks, so a store this code must not change is left as it was.
    std::string mode;
    if ((rc = QueryOne("PRAGMA journal_mode = WAL", &mode)) != SQLITE_OK) return Fail(rc, "cannot set up");
    rc = sqlite3_prepare_v3(db, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES (?1, ?2, ?3)", -1,
                            SQLITE_PREPARE_PERSISTENT, &upsert, nullptr);
    if (rc != SQLITE_OK) return Fail(rc, "cannot prepare writes");
    if (emptyFile) Log::Warning("prefs: " + file.string() + " was an empty file; started a fresh store in it");
    // SQLite's recovery is kept as it is: a commit it cannot check is not half applied.
    if (wal && wal->DropsWrites()) Log::Warning("prefs: " + file.string() + ": " + wal->Describe());
    return {Outcome::Ok, {}};
  }

  // Inside Open's transaction.
  Attempt CheckAndLoad() {
    // The store is a few hundred rows, so the full check costs well under a millisecond.
    std::string text;
    int rc = QueryOne("PRAGMA integrity_check(1)", &text);
    if (rc != SQLITE_OK) return Fail(rc, "cannot read");
    if (text != "ok") return {Outcome::Damaged, "integrity check: " + text};

    std::string appId, version, objects;
    if ((rc = QueryOne("PRAGMA application_id", &appId)) != SQLITE_OK ||
        (rc = QueryOne("PRAGMA user_version", &version)) != SQLITE_OK ||
        (rc = QueryOne("SELECT count(*) FROM sqlite_schema", &objects)) != SQLITE_OK)
      return Fail(rc, "cannot read");
    if (appId == "0" && version == "0" && objects == "0") {
      if ((rc = Exec(kCreateSchema)) != SQLITE_OK) return Fail(rc, "cannot create the table");
      return {Outcome::Ok, {}};
    }
    if (appId != std::to_string(kApplicationId)) return {Outcome::Damaged, "not a Dentworks preference store"};
    // A later version of the game may have changed the layout; its store is its player's
    // progress, not damage, so it is left exactly as it is.
    const long long v = std::atoll(version.c_str());
    if (v > kSchemaVersion) return {Outcome::Newer, "layout version " + version};
    if (v != kSchemaVersion) return {Outcome::Damaged, "unknown layout version " + version};
    return Load();
  }

  // Fills the cache. A row this code could not have written is dropped from the file with one
  // line and the rest of the store is kept: one bad value is no reason to lose all progress.
  Attempt Load() {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &st, nullptr);
    if (rc != SQLITE_OK) {
      Attempt a = Fail(rc, "cannot read the table");
      if ((rc & 0xff) == SQLITE_ERROR) a.outcome = Outcome::Damaged;  // no such table or column
      return a;
    }
    std::vector<sqlite3_value*> dropped;  // the keys of the rows to delete, as stored
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      std::string why;
      std::optional<Value> v = ReadRow(st, &why);
      if (!v) {
        // Copied before it is read as text: reading converts the column in place.
        dropped.push_back(sqlite3_value_dup(sqlite3_column_value(st, 0)));
        const unsigned char* k = sqlite3_column_text(st, 0);
        Log::Error("prefs: " + file.string() + ": dropped the row \"" +
                   ClipForMessage(k ? reinterpret_cast<const char*>(k) : "") + "\": " + why);
        continue;
      }
      std::string key(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                      static_cast<size_t>(sqlite3_column_bytes(st, 0)));
      cache.insert_or_assign(std::move(key), std::move(*v));
    }
    sqlite3_finalize(st);
    Attempt result = rc == SQLITE_DONE ? Attempt{Outcome::Ok, {}} : Fail(rc, "cannot read the table");
    if (result.outcome == Outcome::Ok && !dropped.empty()) {
      sqlite3_stmt* del = nullptr;
      rc = sqlite3_prepare_v2(db, "DELETE FROM prefs WHERE key IS ?1", -1, &del, nullptr);
      for (sqlite3_value* key : dropped) {
        if (rc != SQLITE_OK) break;
        sqlite3_bind_value(del, 1, key);
        rc = sqlite3_step(del) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
        sqlite3_reset(del);
      }
      sqlite3_finalize(del);
      if (rc != SQLITE_OK) result = Fail(rc, "cannot drop unusable rows");
    }
    for (sqlite3_value* key : dropped) sqlite3_value_free(key);
    return result;
  }

  // The value of one row, or nullopt with the reason it is unusable.
  static std::optional<Value> ReadRow(sqlite3_stmt* st, std::string* why) {
    if (sqlite3_column_type(st, 0) != SQLITE_TEXT) {
      *why = "its key is not text";
      return std::nullopt;
    }
    if (sqlite3_column_type(st, 1) != SQLITE_INTEGER) {
      *why = "its type is not a number";
      return std::nullopt;
    }
    const int64_t type = sqlite3_column_int64(st, 1);
    const int storage = sqlite3_column_type(st, 2);
    if (type == kTypeInt && storage == SQLITE_INTEGER) {
      const int64_t i = sqlite3_column_int64(st, 2);
      if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max()) return Value{static_cast<int>(i)};
      *why = "the integer " + std::to_string(i) + " is out of range";
      return std::nullopt;
    }
    if (type == kTypeFloat && storage == SQLITE_FLOAT) {
      const double d = sqlite3_column_double(st, 2);
      // Every float converts to a double exactly; a finite double past the float range was
      // never written by a SetFloat.
      if (!std::isfinite(d) || std::fabs(d) <= std::numeric_limits<float>::max()) return Value{static_cast<float>(d)};
      *why = "the number " + std::to_string(d) + " is out of the float range";
      return std::nullopt;
    }
    if (type == kTypeFloat && storage == SQLITE_NULL)
      return Value{std::numeric_limits<float>::quiet_NaN()};  // SQLite stores a bound NaN as NULL
    if (type == kTypeString && storage == SQLITE_TEXT) {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
      return Value{std::string(t, static_cast<size_t>(sqlite3_column_bytes(st, 2)))};
    }
    static constexpr const char* kStorageNames[] = {"", "an integer", "a real number", "text", "a blob", "null"};
    static constexpr const char* kTypeNames[] = {"an int", "a float", "a string"};
    *why = type >= 0 && type <= 2 ? std::string(kStorageNames[storage]) + " value in " + kTypeNames[type] + " row"
                                  : "unknown type " + std::to_string(type);
    return std::nullopt;
  }

  // Renames the damaged file and its sidecars to a name no earlier damage has used.
  bool MoveAside(fs::path* aside, std::string* why) {
    const std::string base = file.string() + ".damaged-" + UtcStamp();
    std::error_code ec;
    for (int n = 1;; ++n) {
      *aside = n == 1 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
      if (!fs::exists(*aside, ec) && !fs::exists(WithSuffix(*aside, "-wal"), ec)) break;
    }
    fs::rename(file, *aside, ec);
    if (ec) {
      *why = ec.message();
      return false;
    }
    for (std::string_view s : kSidecars) {
      if (fs::exists(WithSuffix(file, s), ec)) fs::rename(WithSuffix(file, s), WithSuffix(*aside, s), ec);
    }
    return true;
  }

  void OpenOrRecover() {
    const std::string name = file.string();
    const std::string memoryOnly = "preferences will not be kept after this run";
    std::error_code ec;
    Attempt a{Outcome::Ok, {}};
    if (file.has_parent_path()) {
      fs::create_directories(file.parent_path(), ec);
      if (ec) a = {Outcome::Unavailable, "cannot create its folder: " + ec.message()};
    }
    if (a.outcome == Outcome::Ok) a = TakeLock();
    if (a.outcome == Outcome::Held) {
      Log::Error("prefs: " + name + " is in use by another copy of the game; this copy keeps its preferences in " +
                 "memory and they will not be kept after this run");
      return;
    }
    if (a.outcome == Outcome::Ok) a = Open();
    if (a.outcome == Outcome::Damaged) {
      cache.clear();  // half a damaged file is not a store to play on
      fs::path aside;
      std::string whyNot;
      // Renamed while still open: closing first would let SQLite delete the -wal (part of the
      // evidence) by its name; after the rename that name no longer points at it. Only the
      // owner gets here, so no other copy of the game has the file open.
      const bool moved = MoveAside(&aside, &whyNot);
      Close();
      if (!moved) {
        Log::Error("prefs: " + name + " is damaged (" + a.why + ") and cannot be moved aside (" + whyNot + "); " +
                   memoryOnly);
        ReleaseLock();
        return;
      }
      Log::Error("prefs: " + name + " is damaged (" + a.why + "); kept it as " + aside.string() +
                 " and started a fresh store");
      a = Open();
    }
    if (a.outcome == Outcome::Ok) return;
    Close();
    ReleaseLock();
    cache.clear();
    if (a.outcome == Outcome::Newer)
      Log::Error("prefs: " + name + " was written by a newer version of the game (" + a.why +
                 "); left it untouched; " + memoryOnly);
    else
      Log::Error("prefs: cannot use " + name + " (" + a.why + "); " + memoryOnly);
  }

  // T is int, float or std::string_view; a string is only copied when it is new.
  template <class T>
  bool Set(std::string_view key, T value) {
    using Stored = std::conditional_t<std::is_same_v<T, std::string_view>, std::string, T>;
    auto it = cache.find(key);
    if (it != cache.end()) {
      if (const Stored* old = std::get_if<Stored>(&it->second)) {
        if constexpr (std::is_same_v<T, float>) {
          // By bits: NaN equals itself (no rewrite every frame) and -0 differs from +0.
          if (std::bit_cast<uint32_t>(*old) == std::bit_cast<uint32_t>(value)) return upsert != nullptr;
        } else if (*old == value) {
          return upsert != nullptr;
        }
      }
    }
    Value v{Stored(value)};
    // A set that did not reach the file leaves the old value: the game must never read back
    // for the rest of the run what the next run will not find, and setting the same value
    // again must write it again rather than look unchanged.
    if (upsert && !Write(key, v)) return false;
    if (it != cache.end())
      it->second = std::move(v);
    else
      cache.emplace(std::string(key), std::move(v));
    return upsert != nullptr;
  }

  bool Write(std::string_view key, const Value& v) {
    // Static bindings are safe: the statement is stepped and its bindings cleared before return.
    sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(upsert, 2, static_cast<int>(v.index()));
    if (const int* i = std::get_if<int>(&v)) {
      sqlite3_bind_int(upsert, 3, *i);
    } else if (const float* f = std::get_if<float>(&v)) {
      sqlite3_bind_double(upsert, 3, *f);  // every float is exact as a double
    } else {
      const std::string& s = std::get<std::string>(v);
      sqlite3_bind_text(upsert, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
    }
    // Autocommit: the single statement is its own transaction, committed and synced on return.
    const int rc = sqlite3_step(upsert);
    sqlite3_reset(upsert);
    sqlite3_clear_bindings(upsert);
    if (rc == SQLITE_DONE) return true;
    // Every failed set gets its line: a lost value is never silent.
    Log::Error("prefs: cannot save \"" + ClipForMessage(key) + "\" to " + file.string() + ": " + sqlite3_errmsg(db) +
               "; it keeps its previous value");
    return false;
  }

  template <class T>
  T Get(std::string_view key) const {
    auto it = cache.find(key);
    if (it == cache.end()) return T{};
    const T* v = std::get_if<T>(&it->second);
    return v ? *v : T{};
  }
};

Prefs::Prefs() : impl_(std::make_unique<Impl>()) {}

Prefs::Prefs(std::filesystem::path file) : impl_(std::make_unique<Impl>()) {
  impl_->file = std::move(file);
  impl_->OpenOrRecover();
}

Prefs::~Prefs() = default;
Prefs::Prefs(Prefs&&) noexcept = default;
Prefs& Prefs::operator=(Prefs&&) noexcept = default;

std::filesystem::path Prefs::DefaultPath() {
  // The XDG base-directory rules ignore a relative XDG_DATA_HOME.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  fs::path base;
  if (xdg && *xdg && fs::path(xdg).is_absolute()) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
      const passwd* pw = getpwuid(getuid());
      home = pw ? pw->pw_dir : nullptr;
    }
    base = home ? fs::path(home) / ".local" / "share" : fs::path(".local") / "share";
  }
  return base / "dentworks" / "prefs.db";
}

bool Prefs::HasKey(std::string_view key) const { return impl_->cache.find(key) != impl_->cache.end(); }
int Prefs::GetInt(std::string_view key) const { return impl_->Get<int>(key); }
float Prefs::GetFloat(std::string_view key) const { return impl_->Get<float>(key); }
std::string Prefs::GetString(std::string_view key) const { return impl_->Get<std::string>(key); }
bool Prefs::SetInt(std::string_view key, int value) { return impl_->Set(key, value); }
bool Prefs::SetFloat(std::string_view key, float value) { return impl_->Set(key, value); }
bool Prefs::SetString(std::string_view key, std::string_view value) { return impl_->Set(key, value); }
bool Prefs::Persistent() const { return impl_->upsert != nullptr; }

bool Prefs::SetInts(std::initializer_list<std::pair<std::string_view, int>> values) {
  Impl& m = *impl_;
  if (!m.upsert) {
    for (const auto& [key, value] : values) m.Set(key, value);
    return false;
  }
  if (sqlite3_exec(m.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    Log::Error("prefs: cannot start a change of several keys in " + m.file.string() + ": " + sqlite3_errmsg(m.db));
    return false;
  }
  std::vector<std::pair<std::string, std::optional<Value>>> before;
  bool ok = true;
  for (const auto& [key, value] : values) {
    auto it = m.cache.find(key);
    before.emplace_back(std::string(key), it == m.cache.end() ? std::nullopt : std::optional<Value>(it->second));
    ok = m.Set(key, value) && ok;
  }
  if (ok && sqlite3_exec(m.db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  if (ok) Log::Error("prefs: cannot commit a change of several keys to " + m.file.string() + ": " + sqlite3_errmsg(m.db));
  sqlite3_exec(m.db, "ROLLBACK", nullptr, nullptr, nullptr);
  // What the file did not take, the game must not read back either.
  for (auto& [key, old] : before) {
    auto it = m.cache.find(key);
    if (old)
      it->second = std::move(*old);
    else if (it != m.cache.end())
      m.cache.erase(it);
  }
  return false;
}

}  // namespace dw
