#pragma once
// The preference store: everything the game remembers between runs, and everything one scene
// hands to the next. A case-sensitive string key maps to one value that is a 32-bit int, a
// 32-bit float or a string. The game uses exactly the seven operations below.
//
// - An absent key reads as 0, 0.0f or "".
// - A key holds one type at a time. Reading it as another type yields that type's absent-key
//   value (a float key read with GetInt reads 0), never a conversion: a conversion would hide a
//   misspelt or mistyped key behind a plausible number. Writing it with another type replaces
//   both its type and its value. HasKey is true whatever the type.
// - One process owns a store file for as long as it has it open (a lock on "<file>.lock" that
//   the kernel drops however the owner ends). A second copy of the game, or a second store on
//   the same file in one process, says so in one line and keeps its values in memory only.
// - Every set that returns true is committed to the file (SQLite, WAL, synchronous FULL): it
//   survives a crash of the game and a power cut on storage that honours sync. A set whose
//   write fails returns false, logs a line and leaves the key as it was. Setting the value a
//   key already holds writes nothing, so screens may set their values every frame.
// - Reads come from a copy held in memory, loaded when the store opens; they never touch the file.
// - A damaged file (not a database, failing its integrity check, or laid out by something else)
//   is renamed to "<file>.damaged-<UTC time>" (with its -wal and -shm beside it) and a fresh
//   store is started in its place, with one error line naming both files. One unusable row (a
//   value of the wrong type, an int out of range) is dropped with one line; the rest is kept.
//   A 0-byte file becomes a fresh store with one line. A write-ahead log whose last commit
//   was damaged or never fully written is replayed as SQLite replays it (every whole commit
//   before it kept, that one dropped), with one line saying the last change was not kept.
// - A store written by a newer version of the game is left untouched and this run keeps its
//   values in memory, with one line saying so.
// - If the file cannot be opened or written at all, the store keeps working in memory for this
//   run, with one error line; nothing set in that run is kept. Sets in memory return false.
//
// Main thread only: nothing is locked.
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace dw {

class Prefs {
 public:
  // A store in memory only: for tests and for worlds that configure nothing.
  Prefs();
  // Opens the store file, creating it and its parent folders when missing.
  explicit Prefs(std::filesystem::path file);
  ~Prefs();
  Prefs(Prefs&&) noexcept;
  Prefs& operator=(Prefs&&) noexcept;
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  // $XDG_DATA_HOME/dentworks/prefs.db when XDG_DATA_HOME is an absolute path, else
  // ~/.local/share/dentworks/prefs.db.
  static std::filesystem::path DefaultPath();

  bool HasKey(std::string_view key) const;
  int GetInt(std::string_view key) const;
  float GetFloat(std::string_view key) const;
  std::string GetString(std::string_view key) const;
  // True when the value is in the file (committed now, or already held); see above.
  bool SetInt(std::string_view key, int value);
  bool SetFloat(std::string_view key, float value);
  bool SetString(std::string_view key, std::string_view value);
  // False when this run's values live in memory only.
  bool Persistent() const;
  // Several ints in one committed transaction: all of them reach the file or none does (and
  // then none changes), for changes that must not be half made, such as money paid and the
  // key that says it was. True when all were committed.
  bool SetInts(std::initializer_list<std::pair<std::string_view, int>> values);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace dw
