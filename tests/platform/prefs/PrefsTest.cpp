#include "platform/prefs/Prefs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/Log.h"

namespace fs = std::filesystem;

namespace {

// ---- The writer child of the process tests -------------------------------------------------
//
// The process tests start this same binary again with these variables set. The child runs
// here, during static initialisation, and exits without ever reaching the test runner: it sets
// keys in a loop and, after each set that reports itself committed, writes the set's sequence
// number to the pipe; it ends after DW_PREFS_WRITER_COUNT sets, or is killed when that is 0.
constexpr const char* kWriterFileEnv = "DW_PREFS_WRITER_FILE";
constexpr const char* kWriterFdEnv = "DW_PREFS_WRITER_FD";
constexpr const char* kWriterRoundEnv = "DW_PREFS_WRITER_ROUND";
constexpr const char* kWriterPrefixEnv = "DW_PREFS_WRITER_PREFIX";
constexpr const char* kWriterCountEnv = "DW_PREFS_WRITER_COUNT";

using Value = std::variant<int, float, std::string>;

// Twelve keys of all three types; the value is unique per (round, sequence number) so that every
// set is a real change. Strings up to ~3 KB spill onto overflow pages.
constexpr int kWriterKeys = 12;
std::string WriterKey(const std::string& prefix, uint32_t seq) { return prefix + std::to_string(seq % kWriterKeys); }
Value WriterValue(int round, uint32_t seq) {
  switch (seq % kWriterKeys % 3) {
    case 0: return static_cast<int>(round * 1000000 + static_cast<int>(seq));
    case 1: return static_cast<float>(round * 100000 + static_cast<int>(seq)) + 0.5f;
    default:
      return std::string((seq % 7) * 500, 'x') + "r" + std::to_string(round) + "s" + std::to_string(seq);
  }
}

bool SetValue(dw::Prefs& p, const std::string& key, const Value& v) {
  if (const int* i = std::get_if<int>(&v)) return p.SetInt(key, *i);
  if (const float* f = std::get_if<float>(&v)) return p.SetFloat(key, *f);
  return p.SetString(key, std::get<std::string>(v));
}

Value GetValueLike(const dw::Prefs& p, const std::string& key, const Value& like) {
  if (std::holds_alternative<int>(like)) return p.GetInt(key);
  if (std::holds_alternative<float>(like)) return p.GetFloat(key);
  return p.GetString(key);
}

int RunWriterChildIfAsked() {
  const char* file = std::getenv(kWriterFileEnv);
  if (!file) return 0;
  const int fd = std::atoi(std::getenv(kWriterFdEnv));
  const int round = std::atoi(std::getenv(kWriterRoundEnv));
  const std::string prefix = std::getenv(kWriterPrefixEnv);
  const uint32_t count = static_cast<uint32_t>(std::atol(std::getenv(kWriterCountEnv)));
  dw::Prefs prefs{fs::path(file)};
  for (uint32_t seq = 1; count == 0 || seq <= count; ++seq) {
    if (!SetValue(prefs, WriterKey(prefix, seq), WriterValue(round, seq))) continue;
    if (write(fd, &seq, sizeof seq) != static_cast<ssize_t>(sizeof seq)) _exit(3);
  }
  _exit(0);
}
[[maybe_unused]] const int kWriterChild = RunWriterChildIfAsked();

// ---- Helpers --------------------------------------------------------------------------------

class TempDir {
 public:
  explicit TempDir(const fs::path& under = testing::TempDir()) {
    std::string tmpl = (under / "dw-prefs-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) ADD_FAILURE() << "mkdtemp failed";
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Collects log lines for its lifetime instead of printing them.
class LogCapture {
 public:
  LogCapture() {
    old_ = dw::Log::SetSink([this](dw::LogLevel level, std::string_view msg) {
      lines.push_back({level, std::string(msg)});
    });
  }
  ~LogCapture() { dw::Log::SetSink(std::move(old_)); }
  struct Line {
    dw::LogLevel level;
    std::string text;
  };
  std::vector<Line> lines;

 private:
  dw::Log::Sink old_;
};

// A second, plain SQLite connection to the store file: what another reader of the file sees.
class RawDb {
 public:
  explicit RawDb(const fs::path& file) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
      ADD_FAILURE() << "cannot open " << file << ": " << sqlite3_errmsg(db_);
  }
  ~RawDb() { sqlite3_close_v2(db_); }
  // First column of the first row as text; nullopt on an error or no row.
  std::optional<std::string> One(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    std::optional<std::string> out;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(st, 0);
      out = t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(st, 0)) : std::string();
    }
    sqlite3_finalize(st);
    return out;
  }
  bool Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }

 private:
  sqlite3* db_ = nullptr;
};

std::vector<fs::path> DamagedCopies(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    const bool sidecar = name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal");
    if (name.starts_with("prefs.db.damaged-") && !sidecar) out.push_back(e.path());
  }
  return out;
}

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& p, const std::string& bytes, std::streamoff at = 0) {
  std::fstream out(p, std::ios::binary | std::ios::in | std::ios::out);
  if (!out) out.open(p, std::ios::binary | std::ios::out);
  out.seekp(at);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Garbage(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// ---- Values and types -----------------------------------------------------------------------

const std::string kNul("a\0b", 3);

struct StoredCase {
  const char* what;
  std::string key;
  std::vector<Value> sets;  // applied in order; the last one is what the key must hold
};

const std::vector<StoredCase>& StoredCases() {
  static const std::vector<StoredCase> cases = {
      {"int", "playerMoney", {Value{1500}}},
      {"negative int", "debt", {Value{-42}}},
      {"int minimum", "lo", {Value{INT_MIN}}},
      {"int maximum", "hi", {Value{INT_MAX}}},
      {"int zero is still a key", "zero", {Value{0}}},
      {"float", "cameraFar", {Value{437.25f}}},
      {"float smallest subnormal", "tiny", {Value{std::numeric_limits<float>::denorm_min()}}},
      {"float infinity", "inf", {Value{-std::numeric_limits<float>::infinity()}}},
      {"float negative zero", "negzero", {Value{-0.0f}}},
      {"float not a number", "nan", {Value{std::numeric_limits<float>::quiet_NaN()}}},
      {"string", "playerName", {Value{std::string("player")}}},
      {"empty string is still a key", "division", {Value{std::string()}}},
      {"utf-8 string", "name2", {Value{std::string("J\xc3\xbcrgen \xe2\x86\x92 \xe8\xbb\x8a")}}},
      {"string with a NUL", "nul", {Value{kNul}}},
      {"long string", "long", {Value{std::string(100000, 'q')}}},
      {"key differing only in case", "cargoLicense", {Value{7}}},
      {"key differing only in case", "CargoLicense", {Value{1}}},
      {"empty key", "", {Value{5}}},
      {"key with a NUL", kNul, {Value{6}}},
      {"int overwritten by int", "lang", {Value{2}, Value{0}}},
      {"int retyped to string", "retypedS", {Value{3}, Value{std::string("three")}}},
      {"string retyped to float", "retypedF", {Value{std::string("x")}, Value{2.5f}}},
      {"float retyped to int", "retypedI", {Value{2.5f}, Value{9}}},
  };
  return cases;
}

bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// Every getter of the held type reads the value; the other two read their absent values.
void ExpectHolds(const dw::Prefs& p, const StoredCase& c) {
  SCOPED_TRACE(c.what);
  const Value& v = c.sets.back();
  EXPECT_TRUE(p.HasKey(c.key));
  EXPECT_EQ(p.GetInt(c.key), std::holds_alternative<int>(v) ? std::get<int>(v) : 0);
  const float expectF = std::holds_alternative<float>(v) ? std::get<float>(v) : 0.0f;
  EXPECT_TRUE(SameBits(p.GetFloat(c.key), expectF) || (std::isnan(expectF) && std::isnan(p.GetFloat(c.key))))
      << p.GetFloat(c.key) << " vs " << expectF;
  EXPECT_EQ(p.GetString(c.key), std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "");
}

void ExpectAbsent(const dw::Prefs& p, const std::string& key) {
  SCOPED_TRACE("absent key \"" + key + "\"");
  EXPECT_FALSE(p.HasKey(key));
  EXPECT_EQ(p.GetInt(key), 0);
  EXPECT_TRUE(SameBits(p.GetFloat(key), 0.0f));
  EXPECT_EQ(p.GetString(key), "");
}

const char* const kNeverSet[] = {"missing", "PLAYERMONEY", "playermoney", "playerMoney ", "a"};

TEST(Prefs, InMemoryStoreKeepsTypedValues) {
  dw::Prefs p;
  for (const char* k : kNeverSet) ExpectAbsent(p, k);
  for (const auto& c : StoredCases())
    for (const Value& v : c.sets) SetValue(p, c.key, v);
  for (const auto& c : StoredCases()) ExpectHolds(p, c);
  for (const char* k : kNeverSet) ExpectAbsent(p, k);
}

TEST(Prefs, FileStoreKeepsTypedValuesAcrossReopen) {
  TempDir dir;
  const fs::path file = dir.path() / "nested" / "folders" / "prefs.db";
  LogCapture log;
  {
    dw::Prefs p(file);
    for (const char* k : kNeverSet) ExpectAbsent(p, k);
    for (const auto& c : StoredCases())
      for (const Value& v : c.sets) SetValue(p, c.key, v);
    for (const auto& c : StoredCases()) ExpectHolds(p, c);
  }
  EXPECT_TRUE(fs::exists(file)) << "parent folders are created";
  for (int reopen = 0; reopen < 2; ++reopen) {
    SCOPED_TRACE("reopen " + std::to_string(reopen));
    dw::Prefs p(file);
    for (const auto& c : StoredCases()) ExpectHolds(p, c);
    for (const char* k : kNeverSet) ExpectAbsent(p, k);
  }
  EXPECT_TRUE(log.lines.empty()) << log.lines.front().text;
}

// ---- Writes ---------------------------------------------------------------------------------

// Each row: a key is first set to `first`, then to `second`; the second set must reach the file
// (seen by another connection) exactly when it changes the stored value.
struct RewriteCase {
  const char* what;
  Value first;
  Value second;
  bool writes;
};

TEST(Prefs, SetWritesOnlyChangesAndCommitsEachOne) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const RewriteCase cases[] = {
      {"same int", Value{5}, Value{5}, false},
      {"same float", Value{1.5f}, Value{1.5f}, false},
      {"same NaN", Value{nan}, Value{nan}, false},
      {"same string", Value{std::string("abc")}, Value{std::string("abc")}, false},
      {"same empty string", Value{std::string()}, Value{std::string()}, false},
      {"other int", Value{5}, Value{6}, true},
      {"other float", Value{1.5f}, Value{1.75f}, true},
      {"negative zero after zero", Value{0.0f}, Value{-0.0f}, true},
      {"other string", Value{std::string("abc")}, Value{std::string("abd")}, true},
      {"int 0 to float 0", Value{0}, Value{0.0f}, true},
      {"int 0 to empty string", Value{0}, Value{std::string()}, true},
  };
  TempDir dir;
  const fs::path file = dir.path() / "prefs.db";
  dw::Prefs p(file);
  RawDb other(file);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string key = "k" + std::to_string(n++);
    SetValue(p, key, c.first);
    const auto before = other.One("PRAGMA data_version");
    for (int repeat = 0; repeat < (c.writes ? 1 : 100); ++repeat) SetValue(p, key, c.second);
    const auto after = other.One("PRAGMA data_version");
    ASSERT_TRUE(before && after);
    EXPECT_EQ(*before != *after, c.writes);
    // Committed the moment the set returns: another connection already reads the value's type.
    const auto type = other.One("SELECT typeof(value) FROM prefs WHERE key = '" + key + "'");
    const char* expectType = std::holds_alternative<int>(c.second)     ? "integer"
                             : std::holds_alternative<float>(c.second) ? (std::isnan(std::get<float>(c.second)) ? "null" : "real")
                                                                       : "text";
    EXPECT_EQ(type.value_or("<no row>"), expectType);
  }
  // Reads come from memory: a thousand of them cost the file nothing either.
  const auto before = other.One("PRAGMA data_version");
  for (int i = 0; i < 1000; ++i) (void)p.GetInt("k0"), (void)p.HasKey("absent");
  EXPECT_EQ(before, other.One("PRAGMA data_version"));
}

// ---- Damage and unusable locations ----------------------------------------------------------

void MakeStoreWithKeys(const fs::path& file) {
  dw::Prefs p(file);
  // Some 60 KB: enough pages that one can be overwritten without touching the header.
  for (int i = 0; i < 30; ++i) p.SetString("key" + std::to_string(i), std::string(2000, 'a' + i % 26));
  p.SetInt("playerMoney", 1234);
}

// What the game does with a store file it finds damaged, and what of it is kept.
enum class Then {
  MovedAside,    // the file is renamed aside byte for byte; a fresh store starts in its place
  RowDropped,    // "playerMoney" is dropped from the file, every other key is kept
  FreshInPlace,  // nothing worth keeping: a fresh store starts in the same file
  Untouched,     // the file is left exactly as it was; this run keeps its values in memory
};

struct DamageCase {
  const char* what;
  std::function<void(const fs::path&)> make;
  Then then;
  const char* line;  // what the one line says
};

TEST(Prefs, DamagedStoresKeepWhatCanBeKept) {
  const DamageCase cases[] = {
      {"garbage bytes", [](const fs::path& f) { WriteBytes(f, Garbage(8192, 1)); }, Then::MovedAside, "damaged"},
      {"garbage bytes with a stale write-ahead log",
       [](const fs::path& f) {
         WriteBytes(f, Garbage(4096, 2));
         WriteBytes(fs::path(f.string() + "-wal"), Garbage(4096, 3));
       },
       Then::MovedAside, "damaged"},
      {"a few garbage bytes", [](const fs::path& f) { WriteBytes(f, "junk"); }, Then::MovedAside, "damaged"},
      {"a store with a page overwritten",
       [](const fs::path& f) {
         MakeStoreWithKeys(f);
         WriteBytes(f, Garbage(4096, 4), 4096);
       },
       Then::MovedAside, "damaged"},
      {"another program's database",
       [](const fs::path& f) {
         RawDb db(f);
         db.Exec("CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('a', 1)");
       },
       Then::MovedAside, "not a Dentworks preference store"},
      {"a store whose header was rewritten",
       [](const fs::path& f) {
         MakeStoreWithKeys(f);
         RawDb(f).Exec("PRAGMA application_id = 0");
       },
       Then::MovedAside, "not a Dentworks preference store"},
      {"a store written by a newer version",
       [](const fs::path& f) {
         MakeStoreWithKeys(f);
         RawDb(f).Exec("PRAGMA user_version = 2; CREATE TABLE garage(car TEXT)");
       },
       Then::Untouched, "newer version"},
      {"a value of the wrong type",
       [](const fs::path& f) {
         MakeStoreWithKeys(f);
         RawDb(f).Exec("UPDATE prefs SET value = 'rich' WHERE key = 'playerMoney'");
       },
       Then::RowDropped, "text value in an int row"},
      {"an int out of range",
       [](const fs::path& f) {
         MakeStoreWithKeys(f);
         RawDb(f).Exec("UPDATE prefs SET value = 4294967296 WHERE key = 'playerMoney'");
       },
       Then::RowDropped, "4294967296 is out of range"},
      {"a float out of range",
       [](const fs::path& f) {
         MakeStoreWithKeys(f);
         RawDb(f).Exec("UPDATE prefs SET type = 1, value = 1e300 WHERE key = 'playerMoney'");
       },
       Then::RowDropped, "out of the float range"},
      {"a key that is not text",
       [](const fs::path& f) {
         MakeStoreWithKeys(f);
         RawDb(f).Exec("UPDATE prefs SET key = CAST('playerMoney' AS BLOB) WHERE key = 'playerMoney'");
       },
       Then::RowDropped, "key is not text"},
      {"an empty file", [](const fs::path& f) { WriteBytes(f, ""); }, Then::FreshInPlace, "empty file"},
  };
  TempDir dir;
  const fs::path file = dir.path() / "prefs.db";
  size_t expectedCopies = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* s : {"", "-wal", "-shm"}) fs::remove(file.string() + s);
    c.make(file);
    const std::string damagedBytes = ReadBytes(file);
    const bool hadWal = fs::exists(file.string() + "-wal");
    const std::string walBytes = hadWal ? ReadBytes(file.string() + "-wal") : "";
    const auto copiesBefore = DamagedCopies(dir.path());
    {
      LogCapture log;
      dw::Prefs p(file);
      ASSERT_EQ(log.lines.size(), 1u);
      EXPECT_NE(log.lines[0].text.find(file.string()), std::string::npos) << log.lines[0].text;
      EXPECT_NE(log.lines[0].text.find(c.line), std::string::npos) << log.lines[0].text;
      ExpectAbsent(p, "playerMoney");
      EXPECT_EQ(p.HasKey("key1"), c.then == Then::RowDropped);
      EXPECT_EQ(p.Persistent(), c.then != Then::Untouched);
      EXPECT_EQ(p.SetInt("playerMoney", 77), c.then != Then::Untouched);
      EXPECT_EQ(p.GetInt("playerMoney"), 77);
    }
    if (c.then == Then::MovedAside) ++expectedCopies;
    const auto copies = DamagedCopies(dir.path());
    ASSERT_EQ(copies.size(), expectedCopies);
    if (c.then == Then::MovedAside) {
      // Kept under a name of its own (never over an earlier copy), byte for byte, with its log.
      fs::path copy;
      for (const auto& f : copies)
        if (std::find(copiesBefore.begin(), copiesBefore.end(), f) == copiesBefore.end()) copy = f;
      EXPECT_EQ(ReadBytes(copy), damagedBytes);
      if (hadWal) {
        EXPECT_EQ(ReadBytes(copy.string() + "-wal"), walBytes);
      }
    }
    LogCapture log;
    dw::Prefs reopened(file);
    if (c.then == Then::Untouched) {
      EXPECT_EQ(ReadBytes(file), damagedBytes);
      EXPECT_EQ(log.lines.size(), 1u);
      EXPECT_FALSE(reopened.HasKey("playerMoney"));
      continue;
    }
    // What remains is a working store: it kept the set above and reopens without a word.
    EXPECT_EQ(reopened.GetInt("playerMoney"), 77);
    EXPECT_EQ(reopened.HasKey("key1"), c.then == Then::RowDropped);
    EXPECT_TRUE(log.lines.empty()) << log.lines.front().text;
    EXPECT_EQ(RawDb(file).One("PRAGMA integrity_check").value_or(""), "ok");
  }
}

// A second store on a file that is open elsewhere does not touch it: it says so and keeps its
// values in memory, and the owner goes on writing as if it were alone.
TEST(Prefs, SecondStoreOnAnOpenFileRunsInMemory) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.db";
  LogCapture log;
  dw::Prefs owner(file);
  ASSERT_TRUE(owner.SetInt("playerMoney", 5));
  std::optional<dw::Prefs> second(std::in_place, file);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].text.find("in use by another copy"), std::string::npos) << log.lines[0].text;
  EXPECT_FALSE(second->Persistent());
  EXPECT_FALSE(second->HasKey("playerMoney")) << "an in-memory store starts empty";
  EXPECT_FALSE(second->SetInt("playerMoney", 9));
  EXPECT_EQ(second->GetInt("playerMoney"), 9);
  EXPECT_TRUE(owner.SetInt("playerMoney", 6));
  second.reset();
  EXPECT_TRUE(owner.SetInt("playerMoney", 7));
  EXPECT_EQ(RawDb(file).One("SELECT value FROM prefs WHERE key = 'playerMoney'").value_or(""), "7");
  EXPECT_TRUE(DamagedCopies(dir.path()).empty());
  EXPECT_EQ(log.lines.size(), 1u);
}

// A game killed between two commits leaves them in the write-ahead log. SQLite's replay keeps
// every whole commit that checks out and drops a damaged or half-written last one, as it should;
// the store keeps that recovery and says in one line that the last change was lost.
TEST(Prefs, ALogThatLostItsLastCommitIsReplayedAndSaysSo) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& wal)> damage;
    bool earlyKept, lastKept;
    const char* line;  // nullptr: the store opens without a word
  };
  const Case cases[] = {
      {"an intact log", [](const fs::path&) {}, true, true, nullptr},
      {"a byte of the last page changed",
       [](const fs::path& wal) { WriteBytes(wal, "\x5a\xa5", static_cast<std::streamoff>(fs::file_size(wal)) - 100); },
       true, false, "the last change before the game stopped was not kept"},
      {"the last page cut short",
       [](const fs::path& wal) { fs::resize_file(wal, fs::file_size(wal) - 1000); }, true, false,
       "the last change before the game stopped was not kept"},
      {"the log's header damaged", [](const fs::path& wal) { WriteBytes(wal, "\x01", 27); }, false, false,
       "damaged header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir made, dir;
    const fs::path source = made.path() / "prefs.db", file = dir.path() / "prefs.db";
    dw::Prefs(source).SetInt("before", 1);
    {
      // Two commits that stay in the log: the copy is taken while they are not checkpointed,
      // as a kill would leave them.
      RawDb raw(source);
      ASSERT_TRUE(raw.Exec("PRAGMA wal_autocheckpoint = 0"));
      ASSERT_TRUE(raw.Exec("INSERT INTO prefs VALUES ('early', 0, 2)"));
      ASSERT_TRUE(raw.Exec("INSERT INTO prefs VALUES ('last', 0, 3)"));
      fs::copy_file(source, file);
      fs::copy_file(source.string() + "-wal", file.string() + "-wal");
    }
    c.damage(file.string() + "-wal");
    LogCapture log;
    dw::Prefs p(file);
    EXPECT_TRUE(p.Persistent());
    EXPECT_EQ(p.GetInt("before"), 1);
    EXPECT_EQ(p.HasKey("early"), c.earlyKept);
    EXPECT_EQ(p.HasKey("last"), c.lastKept);
    if (!c.line) {
      EXPECT_TRUE(log.lines.empty()) << log.lines.front().text;
      continue;
    }
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].text.find(file.string()), std::string::npos) << log.lines[0].text;
    EXPECT_NE(log.lines[0].text.find(c.line), std::string::npos) << log.lines[0].text;
    EXPECT_TRUE(DamagedCopies(dir.path()).empty()) << "a replayed log is not damage";
  }
}

// A set whose commit fails leaves the key as it was and says so, each time: setting the same
// value again must try the file again, not look unchanged.
TEST(Prefs, SetThatDidNotCommitKeepsTheOldValue) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.db";
  dw::Prefs p(file);
  ASSERT_TRUE(p.SetInt("playerMoney", 100));
  ASSERT_TRUE(p.SetString("playerName", "ann"));
  RawDb other(file);
  ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE"));  // holds SQLite's write lock past the busy timeout
  LogCapture log;
  EXPECT_FALSE(p.SetInt("playerMoney", 200));
  EXPECT_FALSE(p.SetInt("playerMoney", 200));
  EXPECT_FALSE(p.SetString("carName", "jeep"));
  EXPECT_EQ(p.GetInt("playerMoney"), 100);
  EXPECT_FALSE(p.HasKey("carName"));
  ASSERT_EQ(log.lines.size(), 3u) << "one line per failed set";
  EXPECT_NE(log.lines[0].text.find("\"playerMoney\""), std::string::npos) << log.lines[0].text;
  ASSERT_TRUE(other.Exec("COMMIT"));
  EXPECT_TRUE(p.SetInt("playerMoney", 200));
  EXPECT_EQ(p.GetInt("playerMoney"), 200);
  EXPECT_EQ(log.lines.size(), 3u);
}

TEST(Prefs, SeveralIntsCommitTogetherOrNotAtAll) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.db";
  {
    dw::Prefs p(file);
    ASSERT_TRUE(p.SetInt("playerMoney", 100));
    RawDb other(file);
    ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE"));
    LogCapture log;
    EXPECT_FALSE(p.SetInts({{"playerMoney", 600}, {"otherGame", 1}}));
    EXPECT_EQ(p.GetInt("playerMoney"), 100) << "neither changes when the file took neither";
    EXPECT_FALSE(p.HasKey("otherGame"));
    EXPECT_FALSE(log.lines.empty());
    ASSERT_TRUE(other.Exec("COMMIT"));
    EXPECT_TRUE(p.SetInts({{"playerMoney", 600}, {"otherGame", 1}}));
  }
  dw::Prefs again(file);
  EXPECT_EQ(again.GetInt("playerMoney"), 600);
  EXPECT_EQ(again.GetInt("otherGame"), 1);
  dw::Prefs memory;
  EXPECT_FALSE(memory.SetInts({{"a", 1}})) << "a store in memory keeps nothing";
  EXPECT_EQ(memory.GetInt("a"), 1);
}

TEST(Prefs, UnusableLocationFallsBackToMemory) {
  TempDir dir;
  WriteBytes(dir.path() / "not-a-folder", "x");
  const fs::path locations[] = {
      dir.path() / "not-a-folder" / "prefs.db",  // its folder cannot be made
      dir.path(),                                // a folder where the file should be
  };
  for (const auto& file : locations) {
    SCOPED_TRACE(file.string());
    LogCapture log;
    dw::Prefs p(file);
    ExpectAbsent(p, "playerMoney");
    p.SetInt("playerMoney", 10);
    p.SetString("playerName", "ann");
    EXPECT_EQ(p.GetInt("playerMoney"), 10);
    EXPECT_EQ(p.GetString("playerName"), "ann");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].level, dw::LogLevel::Error);
    EXPECT_NE(log.lines[0].text.find(file.string()), std::string::npos) << log.lines[0].text;
  }
}

// ---- Default location -----------------------------------------------------------------------

class ScopedEnv {
 public:
  explicit ScopedEnv(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  void Set(const char* v) {
    if (v)
      setenv(name_, v, 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Prefs, DefaultPathFollowsXdgDataHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expect;
  } cases[] = {
      {"/data/me", "/home/me", "/data/me/dentworks/prefs.db"},
      {nullptr, "/home/me", "/home/me/.local/share/dentworks/prefs.db"},
      {"", "/home/me", "/home/me/.local/share/dentworks/prefs.db"},
      {"relative/dir", "/home/me", "/home/me/.local/share/dentworks/prefs.db"},
  };
  ScopedEnv xdg("XDG_DATA_HOME"), home("HOME");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expect);
    xdg.Set(c.xdg);
    home.Set(c.home);
    EXPECT_EQ(dw::Prefs::DefaultPath(), fs::path(c.expect));
  }
}

// ---- Processes -----------------------------------------------------------------------------

// The process tests are about what a crash or a second process does, which the page cache
// decides, not the disk: on tmpfs their syncs cost nothing, so they run as fast on a busy
// machine as on an idle one. A power cut is SQLite's promise and is not tested here.
fs::path ProcessTestRoot() {
  std::error_code ec;
  return access("/dev/shm", W_OK) == 0 && fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm")
                                                                           : fs::path(testing::TempDir());
}

// One writer child with the read end of its report pipe.
struct Writer {
  pid_t pid = -1;
  int fd = -1;
  std::string prefix;
  std::vector<uint32_t> reported;

  // False on end of stream.
  bool ReadReports(int timeoutMs) {
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, timeoutMs) <= 0) return true;
    uint32_t buf[256];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return n < 0 && errno == EINTR;
    reported.insert(reported.end(), buf, buf + n / sizeof(uint32_t));
    return true;
  }
  // Reads to the end of the stream and reaps the child; returns its wait status.
  int Finish() {
    while (ReadReports(-1)) {
    }
    close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }
};

// Starts a writer; count 0 writes until killed.
Writer StartWriter(const fs::path& file, int round, const std::string& prefix, uint32_t count) {
  const std::string exe = fs::read_symlink("/proc/self/exe").string();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe2 failed";
  // Everything the child needs is built before fork: after it only exec-safe calls are made.
  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
  envStore.push_back(std::string(kWriterFileEnv) + "=" + file.string());
  envStore.push_back(std::string(kWriterFdEnv) + "=" + std::to_string(fds[1]));
  envStore.push_back(std::string(kWriterRoundEnv) + "=" + std::to_string(round));
  envStore.push_back(std::string(kWriterPrefixEnv) + "=" + prefix);
  envStore.push_back(std::string(kWriterCountEnv) + "=" + std::to_string(count));
  std::vector<char*> envp;
  for (auto& s : envStore) envp.push_back(s.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};

  const pid_t pid = fork();
  if (pid == 0) {
    fcntl(fds[1], F_SETFD, 0);  // the write end survives exec
    execve(exe.c_str(), argv, envp.data());
    _exit(127);
  }
  close(fds[1]);
  return {pid, fds[0], prefix, {}};
}

// Each key's value after the sets a writer reported (in order, one per committed set).
void AddAcknowledged(const Writer& w, int round, std::map<std::string, Value>* expected) {
  for (size_t i = 0; i < w.reported.size(); ++i) {
    ASSERT_TRUE(i == 0 || w.reported[i] > w.reported[i - 1]) << "reports out of order";
    (*expected)[WriterKey(w.prefix, w.reported[i])] = WriterValue(round, w.reported[i]);
  }
}

// Two copies of the game start at once on one store, half the rounds on a file that does not
// exist yet (where both race to create it), half on one that both have used before. Each reports
// the sets its store says are committed; after both end, every one of them must be in the file,
// the file must be whole and nothing may have been renamed aside.
TEST(Prefs, TwoProcessesOnOneStoreLoseNoAcknowledgedSet) {
  constexpr int kRounds = 40;
  constexpr uint32_t kSets = 40;
  TempDir dir(ProcessTestRoot());
  std::map<fs::path, std::map<std::string, Value>> expectedByFile;
  int acknowledged = 0;
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const bool fresh = round % 2 == 1;
    const fs::path folder = dir.path() / (fresh ? "fresh" + std::to_string(round) : "shared");
    const fs::path file = folder / "prefs.db";
    std::map<std::string, Value>& expected = expectedByFile[file];
    Writer a = StartWriter(file, round, "a", kSets);
    Writer b = StartWriter(file, round, "b", kSets);
    for (Writer* w : {&a, &b}) {
      const int status = w->Finish();
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;
      AddAcknowledged(*w, round, &expected);
      acknowledged += static_cast<int>(w->reported.size());
    }
    EXPECT_FALSE(a.reported.empty() && b.reported.empty()) << "neither copy could write the store";
    EXPECT_EQ(RawDb(file).One("PRAGMA integrity_check").value_or("<error>"), "ok");
    EXPECT_TRUE(DamagedCopies(folder).empty());
    LogCapture log;
    dw::Prefs p(file);
    EXPECT_TRUE(log.lines.empty()) << log.lines.front().text;
    for (const auto& [key, value] : expected) ASSERT_EQ(GetValueLike(p, key, value), value) << key;
  }
  EXPECT_GE(acknowledged, static_cast<int>(kRounds * kSets));
}

// A child sets keys in a loop and is killed with SIGKILL at a random moment; the file must then
// open clean (the killed owner's lock gone with it) and hold every set that had returned. Forty
// rounds run on the same file, so each round also starts from the state the previous kill left.
TEST(Prefs, SetsThatReturnedSurviveAKill) {
  constexpr int kRounds = 40;
  TempDir dir(ProcessTestRoot());
  const fs::path file = dir.path() / "prefs.db";
  std::mt19937 rng(20240611);
  std::map<std::string, Value> expected;  // what every key written so far must hold
  uint64_t totalSets = 0;

  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Writer w = StartWriter(file, round, "key", 0);
    // Kill after a random number of reported sets plus a random time of up to a few sets.
    // Every fifth round kills within the first 20 ms instead, while the child starts or opens
    // (and recovers) the store.
    const bool early = round % 5 == 0;
    const uint32_t target = early ? 0 : std::uniform_int_distribution<uint32_t>(1, 400)(rng);
    const int extraMicros = std::uniform_int_distribution<int>(0, early ? 20000 : 3000)(rng);
    bool childAlive = true;
    for (int waited = 0; w.reported.size() < target && childAlive && waited < 20000; waited += 10)
      childAlive = w.ReadReports(10);
    ASSERT_TRUE(childAlive) << "the writer ended by itself";
    ASSERT_GE(w.reported.size(), target) << "the writer reported nothing for 20 s";
    usleep(static_cast<useconds_t>(extraMicros));
    kill(w.pid, SIGKILL);
    const int status = w.Finish();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer status " << status;

    // A lone owner commits every set: the reports are 1, 2, 3, ...
    for (size_t i = 0; i < w.reported.size(); ++i) ASSERT_EQ(w.reported[i], i + 1);
    const uint32_t last = static_cast<uint32_t>(w.reported.size());
    totalSets += last;
    AddAcknowledged(w, round, &expected);
    // The one set after the last report may have returned just before the kill, or not.
    const std::string inFlightKey = WriterKey("key", last + 1);
    const Value inFlight = WriterValue(round, last + 1);

    if (fs::exists(file)) {
      EXPECT_EQ(RawDb(file).One("PRAGMA integrity_check").value_or("<error>"), "ok");
    }
    LogCapture log;
    dw::Prefs p(file);
    EXPECT_TRUE(log.lines.empty()) << log.lines.front().text;
    for (const auto& [key, value] : expected) {
      const Value got = GetValueLike(p, key, value);
      if (key == inFlightKey && got == inFlight) continue;
      ASSERT_EQ(got, value) << key;
    }
    if (!expected.count(inFlightKey) && p.HasKey(inFlightKey)) {
      EXPECT_EQ(GetValueLike(p, inFlightKey, inFlight), inFlight);
    }
    // The in-flight set, if it landed, is what later rounds must find.
    if (p.HasKey(inFlightKey) && GetValueLike(p, inFlightKey, inFlight) == inFlight) expected[inFlightKey] = inFlight;
    EXPECT_TRUE(DamagedCopies(dir.path()).empty());
  }
  EXPECT_GT(totalSets, 100u) << "the kills landed too early to test much";
}

}  // namespace
