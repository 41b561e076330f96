#include "platform/prefs/WalTail.h"

#include <array>
#include <fstream>
#include <vector>

namespace dw {

namespace {

constexpr uint32_t kMagicLittleEndianSums = 0x377f0682;  // the low bit says big-endian sums
constexpr uint32_t kVersion = 3007000;
constexpr size_t kHeaderBytes = 32, kFrameHeaderBytes = 24;

uint32_t BigEndian(const unsigned char* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}
uint32_t LittleEndian(const unsigned char* p) {
  return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | uint32_t{p[0]};
}

// SQLite's running checksum: over 32-bit words in pairs, s0 += x[i] + s1; s1 += x[i+1] + s0,
// the words read in the byte order the magic number names. n is a multiple of 8.
struct Checksum {
  bool bigEndian;
  uint32_t s0 = 0, s1 = 0;
  void Add(const unsigned char* p, size_t n) {
    for (size_t i = 0; i + 8 <= n; i += 8) {
      const uint32_t a = bigEndian ? BigEndian(p + i) : LittleEndian(p + i);
      const uint32_t b = bigEndian ? BigEndian(p + i + 4) : LittleEndian(p + i + 4);
      s0 += a + s1;
      s1 += b + s0;
    }
  }
  bool Matches(const unsigned char* p) const { return BigEndian(p) == s0 && BigEndian(p + 4) == s1; }
};

}  // namespace

std::optional<WalTail> WalTail::Read(const std::filesystem::path& wal) {
  std::ifstream in(wal, std::ios::binary);
  if (!in) return std::nullopt;
  std::array<unsigned char, kHeaderBytes> h{};
  if (!in.read(reinterpret_cast<char*>(h.data()), h.size())) return std::nullopt;
  WalTail tail;
  const uint32_t magic = BigEndian(&h[0]);
  const uint32_t pageSize = BigEndian(&h[8]);
  Checksum sum{(magic & 1) != 0};
  sum.Add(h.data(), 24);
  const bool pageSizeOk = pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0;
  if ((magic & ~1u) != kMagicLittleEndianSums || BigEndian(&h[4]) != kVersion || !pageSizeOk || !sum.Matches(&h[24])) {
    // A header that does not check out makes SQLite ignore the whole log; that loses writes
    // only when something follows the header.
    tail.damagedHeader = in.peek() != std::char_traits<char>::eof();
    return tail.damagedHeader ? std::optional<WalTail>(tail) : std::nullopt;
  }
  std::vector<unsigned char> frame(kFrameHeaderBytes + pageSize);
  bool replaying = true;
  uint64_t valid = 0;  // frames read and checked so far
  for (;;) {
    in.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
    const size_t got = static_cast<size_t>(in.gcount());
    if (got < kFrameHeaderBytes) break;
    // A frame that carries this generation's salts was written after the header; one that
    // does not is left over from before the log last restarted.
    const bool thisGeneration = std::equal(&frame[8], &frame[16], &h[16]);
    if (!thisGeneration) break;
    if (replaying && got == frame.size() && BigEndian(&frame[0]) != 0) {
      Checksum next = sum;
      next.Add(frame.data(), 8);
      next.Add(frame.data() + kFrameHeaderBytes, pageSize);
      if (next.Matches(&frame[16])) {
        sum = next;
        ++valid;
        if (BigEndian(&frame[4]) != 0) tail.keptFrames = valid;  // a commit ends here
        continue;
      }
    }
    replaying = false;
    ++tail.droppedFrames;
    if (got < frame.size()) break;
  }
  // Whole frames after the last commit, checked or not, are a commit that never finished.
  tail.droppedFrames += valid - tail.keptFrames;
  if (valid == 0 && tail.droppedFrames == 0) return std::nullopt;
  return tail;
}

std::string WalTail::Describe() const {
  if (damagedHeader) return "its write-ahead log has a damaged header, so none of the changes in it were kept";
  return "the last " + std::to_string(droppedFrames) + " of " + std::to_string(keptFrames + droppedFrames) +
         " pages in its write-ahead log were damaged or never fully written, so the last change before the "
         "game stopped was not kept";
}

}  // namespace dw
