#pragma once
// What SQLite's recovery of a write-ahead log will keep, read before the store opens.
//
// After a crash SQLite replays the log's frames in order and stops at the first one whose
// salts or running checksum do not match; it keeps everything up to the last whole commit
// before that point and silently drops the rest. That is the right recovery (a torn or damaged
// commit is not half applied), but a player whose last change vanished deserves a line saying
// so. This walk applies the same rules to the file and reports what the replay will drop.
//
// The log (sqlite.org/walformat.html): a 32-byte header (magic, version, page size,
// checkpoint sequence, two salts, a checksum of the first 24 bytes), then frames of a 24-byte
// header (page number, database size after the commit or 0, the two salts, a checksum running
// from the previous frame over the first 8 header bytes and the page) and one page each.
// Frames of an earlier generation of the log carry other salts: they are stale, not lost.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace dw {

struct WalTail {
  uint64_t keptFrames = 0;     // frames up to the last whole commit, which the replay keeps
  uint64_t droppedFrames = 0;  // frames of this generation past that commit, which it drops
  bool damagedHeader = false;  // the header does not check out: the whole log is ignored

  // Nullopt when there is no log or it holds no more than its header.
  static std::optional<WalTail> Read(const std::filesystem::path& wal);
  // True when the replay will drop something that was written.
  bool DropsWrites() const { return damagedHeader || droppedFrames > 0; }
  // "the last 2 of 9 frames …": for the one line the store logs.
  std::string Describe() const;
};

}  // namespace dw
