#include "platform/prefs/Prefs.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <system_error>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>

#include "platform/core/Log.h"

namespace dw {

namespace {

namespace fs = std::filesystem;

// Stamped into the file header so that a database written by anything else is recognised as
// not ours rather than read as an empty or half-matching store. 'DWpr'.
constexpr int kApplicationId = 0x44577072;
// Raise when the table layout changes; a file with another version is not ours to read.
constexpr int kSchemaVersion = 1;

// Another copy of the game may hold the write lock for the length of one commit (a few ms).
// Waiting longer than this would stall a frame for nothing, so the set is reported failed.
constexpr int kBusyTimeoutMs = 500;

// The type column; the numbers are in the file, so they never change.
enum StoredType : int { kTypeInt = 0, kTypeFloat = 1, kTypeString = 2 };

constexpr const char* kCreateSchema =
    "BEGIN;"
    "CREATE TABLE prefs("
    "  key TEXT PRIMARY KEY NOT NULL,"
    "  type INTEGER NOT NULL CHECK (type IN (0, 1, 2)),"
    "  value"  // no declared type: SQLite keeps exactly the int, real or text it is given
    ") WITHOUT ROWID;"
    "PRAGMA application_id = 1146581106;"  // kApplicationId
    "PRAGMA user_version = 1;"             // kSchemaVersion
    "COMMIT;";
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
  enum class Outcome { Ok, Damaged, Unavailable };
  struct Attempt {
    Outcome outcome;
    std::string why;
  };

  std::unordered_map<std::string, Value, KeyHash, std::equal_to<>> cache;
  // Null when the store lives in memory only.
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  // So that a full disk logs one line, not one per set, until a write succeeds again.
  bool writeFailing = false;

  ~Impl() { Close(); }

  void Close() {
    sqlite3_finalize(upsert);
    upsert = nullptr;
    // Closing the last connection checkpoints the WAL into the file and removes it.
    sqlite3_close_v2(db);
    db = nullptr;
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

  Attempt Open(const fs::path& file) {
    std::error_code ec;
    if (file.has_parent_path()) {
      fs::create_directories(file.parent_path(), ec);
      if (ec) return {Outcome::Unavailable, "cannot create its folder: " + ec.message()};
    }
    // NOMUTEX: the store is used from the main thread only, so SQLite's own locking buys nothing.
    int rc = sqlite3_open_v2(file.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return Fail(rc, "cannot open");
    sqlite3_extended_result_codes(db, 1);
    // A write-protected file opens read-only without an error; every set would then fail.
    if (sqlite3_db_readonly(db, "main") == 1) return {Outcome::Unavailable, "the file is read-only"};
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    // The store is a few hundred rows, so the full check costs well under a millisecond.
    std::string text;
    rc = QueryOne("PRAGMA integrity_check(1)", &text);
    if (rc != SQLITE_OK) return Fail(rc, "cannot read");
    if (text != "ok") return {Outcome::Damaged, "integrity check: " + text};

    std::string appId, version, objects;
    if ((rc = QueryOne("PRAGMA application_id", &appId)) != SQLITE_OK ||
        (rc = QueryOne("PRAGMA user_version", &version)) != SQLITE_OK ||
        (rc = QueryOne("SELECT count(*) FROM sqlite_schema", &objects)) != SQLITE_OK)
      return Fail(rc, "cannot read");
    const bool fresh = appId == "0" && version == "0" && objects == "0";
    if (!fresh && (appId != std::to_string(kApplicationId) || version != std::to_string(kSchemaVersion)))
      return {Outcome::Damaged, "not a Dentworks preference store"};

    // WAL: a commit appends to one file and a crash mid-commit leaves the old state readable.
    // FULL: the WAL is synced on every commit, so a set that returned survives a power cut too
    // (NORMAL would only survive a crash of the game).
    if ((rc = QueryOne("PRAGMA journal_mode = WAL", &text)) != SQLITE_OK ||
        (rc = sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr)) != SQLITE_OK)
      return Fail(rc, "cannot set up");
    if (fresh && (rc = sqlite3_exec(db, kCreateSchema, nullptr, nullptr, nullptr)) != SQLITE_OK) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      return Fail(rc, "cannot create the table");
    }

    if (Attempt a = Load(); a.outcome != Outcome::Ok) return a;
    rc = sqlite3_prepare_v3(db, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES (?1, ?2, ?3)", -1,
                            SQLITE_PREPARE_PERSISTENT, &upsert, nullptr);
    if (rc != SQLITE_OK) return Fail(rc, "cannot prepare writes");
    return {Outcome::Ok, {}};
  }

  // Fills the cache. A row that this code could not have written means the file was made or
  // changed by something else, which counts as damage like any other.
  Attempt Load() {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &st, nullptr);
    if (rc != SQLITE_OK) {
      Attempt a = Fail(rc, "cannot read the table");
      if ((rc & 0xff) == SQLITE_ERROR) a.outcome = Outcome::Damaged;  // no such table or column
      return a;
    }
    Attempt result{Outcome::Ok, {}};
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      if (sqlite3_column_type(st, 0) != SQLITE_TEXT || sqlite3_column_type(st, 1) != SQLITE_INTEGER) {
        result = {Outcome::Damaged, "a row of unknown shape"};
        break;
      }
      std::string key(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                      static_cast<size_t>(sqlite3_column_bytes(st, 0)));
      const int64_t type = sqlite3_column_int64(st, 1);
      const int storage = sqlite3_column_type(st, 2);
      Value v;
      if (type == kTypeInt && storage == SQLITE_INTEGER) {
        const int64_t i = sqlite3_column_int64(st, 2);
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) {
          result = {Outcome::Damaged, "an integer out of range in \"" + key + "\""};
          break;
        }
        v = static_cast<int>(i);
      } else if (type == kTypeFloat && storage == SQLITE_FLOAT) {
        v = static_cast<float>(sqlite3_column_double(st, 2));
      } else if (type == kTypeFloat && storage == SQLITE_NULL) {
        v = std::numeric_limits<float>::quiet_NaN();  // SQLite stores a bound NaN as NULL
      } else if (type == kTypeString && storage == SQLITE_TEXT) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        v = std::string(t, static_cast<size_t>(sqlite3_column_bytes(st, 2)));
      } else {
        result = {Outcome::Damaged, "a value of the wrong type in \"" + key + "\""};
        break;
      }
      cache.insert_or_assign(std::move(key), std::move(v));
    }
    if (result.outcome == Outcome::Ok && rc != SQLITE_DONE) result = Fail(rc, "cannot read the table");
    sqlite3_finalize(st);
    return result;
  }

  // Renames the damaged file and its sidecars to a name no earlier damage has used.
  bool MoveAside(const fs::path& file, fs::path* aside, std::string* why) {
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

  void OpenOrRecover(const fs::path& file) {
    Attempt a = Open(file);
    if (a.outcome == Outcome::Damaged) {
      cache.clear();  // half a damaged file is not a store to play on
      fs::path aside;
      std::string whyNot;
      // Renamed while still open: closing first would let SQLite delete the -wal (part of the
      // evidence) by its name; after the rename that name no longer points at it.
      const bool moved = MoveAside(file, &aside, &whyNot);
      Close();
      if (!moved) {
        Log::Error("prefs: " + file.string() + " is damaged (" + a.why + ") and cannot be moved aside (" +
                   whyNot + "); preferences will not be kept after this run");
        return;
      }
      Log::Error("prefs: " + file.string() + " is damaged (" + a.why + "); kept it as " + aside.string() +
                 " and started a fresh store");
      a = Open(file);
    }
    if (a.outcome != Outcome::Ok) {
      Close();
      // Whatever was read before the failure stays readable for this run.
      Log::Error("prefs: cannot use " + file.string() + " (" + a.why +
                 "); preferences will not be kept after this run");
    }
  }

  // T is int, float or std::string_view; a string is only copied when it is new.
  template <class T>
  void Set(std::string_view key, T value) {
    using Stored = std::conditional_t<std::is_same_v<T, std::string_view>, std::string, T>;
    auto it = cache.find(key);
    if (it != cache.end()) {
      if (const Stored* old = std::get_if<Stored>(&it->second)) {
        if constexpr (std::is_same_v<T, float>) {
          // By bits: NaN equals itself (no rewrite every frame) and -0 differs from +0.
          if (std::bit_cast<uint32_t>(*old) == std::bit_cast<uint32_t>(value)) return;
        } else if (*old == value) {
          return;
        }
      }
    }
    Value v{Stored(value)};
    if (upsert) Write(key, v);
    // The cache takes the value even when the write failed, so the game reads back what it set
    // for the rest of this run.
    if (it != cache.end())
      it->second = std::move(v);
    else
      cache.emplace(std::string(key), std::move(v));
  }

  void Write(std::string_view key, const Value& v) {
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
    if (rc == SQLITE_DONE) {
      writeFailing = false;
    } else if (!writeFailing) {
      writeFailing = true;
      Log::Error("prefs: cannot save \"" + std::string(key) + "\": " + sqlite3_errmsg(db));
    }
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

Prefs::Prefs(std::filesystem::path file) : impl_(std::make_unique<Impl>()) { impl_->OpenOrRecover(file); }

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
void Prefs::SetInt(std::string_view key, int value) { impl_->Set(key, value); }
void Prefs::SetFloat(std::string_view key, float value) { impl_->Set(key, value); }
void Prefs::SetString(std::string_view key, std::string_view value) { impl_->Set(key, value); }

}  // namespace dw
