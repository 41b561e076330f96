/*
 * Turns one written NetStream message into its packed wire form and back. Pack reads the typed
 * values, chooses key or delta, writes the bytes, then feeds them to its own unpacker, mirror_,
 * whose last_ becomes the base of the next delta. Unpack parses a key on its own or a delta
 * against last_, and changes its state only once the whole message has been accepted. Messages of
 * one view must therefore pass through one packer and one unpacker in order; the helpers in
 * between quantise, compare and encode single values.
 */
#include "platform/net/NetStreamPacker.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <type_traits>

namespace dw {

namespace {

// Both enums are wire numbers shared by packer and unpacker, so renumbering one changes the
// format.
enum class Kind : uint8_t { Key = 0, Delta = 1 };
enum class Tag : uint8_t { Float = 1, Int, Bool, Vec3, Quat, String, RawFloat, RawVec3 };

constexpr float kFloatStep = 1.0f / 1024;  // inputs, hit points
constexpr float kVecStep = 0.001f;         // m, m/s
// With this limit a float is quantised below 2^30 / 1024 = 1048576 and a vector component below
// about 1073741 m; anything larger travels raw.
constexpr double kLimit = 1 << 30;         // quantised magnitudes stay inside int32 with room for a change
// Pack and Unpack both refuse more values than this, so a delta's mask is at most 8 bytes.
constexpr size_t kMaxValues = 64;
constexpr size_t kMaxString = 255;
constexpr int kQuatBits = 10;
constexpr float kQuatRange = 0.70710678f;  // the three smaller components of a unit quaternion lie within ±1/√2

// Whole numbers as zigzag varints: small magnitudes of either sign take one byte.
void Varint(std::vector<uint8_t>& out, uint64_t v) {
  // Seven bits a byte, lowest first, with the top bit meaning more follow: 300 becomes AC 02.
  while (v >= 0x80) {
    out.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<uint8_t>(v));
}
// Zigzag puts the sign in the lowest bit: 0, -1, 1, -2 become 0, 1, 2, 3. So -64 to 63 fit one
// byte, and 64, coded as 128, takes two.
void Signed(std::vector<uint8_t>& out, int64_t v) { Varint(out, (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }

// A reading cursor whose ok never returns to true: past the end U8 yields 0 and clears it, so
// callers may read several fields and check once afterwards.
struct In {
  std::span<const uint8_t> b;
  size_t pos = 0;
  bool ok = true;
  uint8_t U8() {
    if (pos >= b.size()) return ok = false, 0;
    return b[pos++];
  }
  uint64_t Varint() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const uint8_t byte = U8();
      if (!ok) return 0;
      v |= static_cast<uint64_t>(byte & 0x7F) << shift;
      if (!(byte & 0x80)) return v;
    }
    ok = false;  // longer than any 64-bit number
    return 0;
  }
  int64_t Signed() {
    const uint64_t z = Varint();
    // Undoes Signed above: 3 gives 1 ^ -1 = -2, and 4 gives 2 ^ 0 = 2.
    return static_cast<int64_t>(z >> 1) ^ -static_cast<int64_t>(z & 1);
  }
  float F32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(U8()) << (8 * i);
    return std::bit_cast<float>(v);
  }
  bool atEnd() const { return pos == b.size(); }
};
// Lowest byte first by shifting, so the layout does not depend on the machine's byte order.
void F32(std::vector<uint8_t>& out, float f) {
  const uint32_t v = std::bit_cast<uint32_t>(f);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A NaN or an infinity fails this comparison too, so Q never rounds one.
bool Quantisable(float x, float step) { return std::fabs(static_cast<double>(x) / step) < kLimit; }
// Divides in double and rounds to nearest: 1.25 at 1/1024 gives 1280. The caller checks
// Quantisable first, since llround has no defined result for a number out of range.
int64_t Q(float x, float step) { return std::llround(static_cast<double>(x) / step); }
float Unq(int64_t q, float step) { return static_cast<float>(static_cast<double>(q) * step); }

// Smallest three: the largest component is left out (its sign made positive) and rebuilt from
// the unit length; the other three take 10 bits each.
uint32_t PackQuat(Quat q) {
  float c[4] = {q.x, q.y, q.z, q.w};
  const float n = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + c[3] * c[3]);
  int big = 0;
  for (int i = 0; i < 4; ++i) {
    // Components up to i are already divided when the next line compares them, so big is chosen
    // among normalised values. An all-zero quaternion is left undivided, which keeps NaN out.
    if (n > 0) c[i] /= n;
    if (std::fabs(c[i]) > std::fabs(c[big])) big = i;
  }
  // q and -q are the same rotation, so flipping all signs makes the omitted component positive and
  // no sign bit is needed.
  const float sign = c[big] < 0 ? -1.0f : 1.0f;
  const uint32_t top = (1u << kQuatBits) - 1;
  // Two bits for the omitted index plus 3 × 10 fill the 32 bits. The identity has w largest: index
  // 3, and the zeros map to 0.5 × 1023 = 511.5, rounded to 512.
  uint32_t bits = static_cast<uint32_t>(big);
  int shift = 2;
  for (int i = 0; i < 4; ++i) {
    if (i == big) continue;
    const float u = std::clamp((c[i] * sign / kQuatRange + 1) * 0.5f, 0.0f, 1.0f);
    bits |= static_cast<uint32_t>(std::lround(u * top)) << shift;
    shift += kQuatBits;
  }
  return bits;
}
Quat UnpackQuat(uint32_t bits) {
  const int big = static_cast<int>(bits & 3);
  const uint32_t top = (1u << kQuatBits) - 1;
  float c[4] = {};
  float sum = 0;
  int shift = 2;
  for (int i = 0; i < 4; ++i) {
    if (i == big) continue;
    c[i] = (static_cast<float>((bits >> shift) & top) / top * 2 - 1) * kQuatRange;
    sum += c[i] * c[i];
    shift += kQuatBits;
  }
  // Rounded or malformed components can sum past 1: three at full range give 1.5, so the root is
  // held at 0. The division below then restores unit length, and n is never zero because the
  // squares add up to at least 1.
  c[big] = std::sqrt(std::max(0.0f, 1 - sum));
  const float n = std::sqrt(sum + c[big] * c[big]);
  return {c[0] / n, c[1] / n, c[2] / n, c[3] / n};
}

// What the receiver will hold for a value: the quantised value rebuilt.
NetValue Rebuilt(const NetValue& v) {
  if (auto* f = std::get_if<float>(&v)) return Quantisable(*f, kFloatStep) ? Unq(Q(*f, kFloatStep), kFloatStep) : *f;
  if (auto* p = std::get_if<Vec3>(&v)) {
    if (!Quantisable(p->x, kVecStep) || !Quantisable(p->y, kVecStep) || !Quantisable(p->z, kVecStep)) return *p;
    return Vec3{Unq(Q(p->x, kVecStep), kVecStep), Unq(Q(p->y, kVecStep), kVecStep), Unq(Q(p->z, kVecStep), kVecStep)};
  }
  if (auto* q = std::get_if<Quat>(&v)) return UnpackQuat(PackQuat(*q));
  return v;
}
// Only floats and vectors have a raw fallback; the other types can always be written as they are.
bool Quantisable(const NetValue& v) {
  if (auto* f = std::get_if<float>(&v)) return Quantisable(*f, kFloatStep);
  if (auto* p = std::get_if<Vec3>(&v))
    return Quantisable(p->x, kVecStep) && Quantisable(p->y, kVecStep) && Quantisable(p->z, kVecStep);
  return true;
}
// Rotations are compared by their packed bits, because two that pack alike are the same to a
// receiver.
bool Same(const NetValue& a, const NetValue& b) {
  if (a.index() != b.index()) return false;
  if (auto* q = std::get_if<Quat>(&a)) return PackQuat(*q) == PackQuat(std::get<Quat>(b));
  if (auto* p = std::get_if<Vec3>(&a)) {
    const Vec3& o = std::get<Vec3>(b);
    return p->x == o.x && p->y == o.y && p->z == o.z;
  }
  return a == b;
}

void WriteAbsolute(std::vector<uint8_t>& out, const NetValue& v) {
  std::visit([&](const auto& x) {
    using T = std::decay_t<decltype(x)>;
    if constexpr (std::is_same_v<T, float>) {
      if (Quantisable(x, kFloatStep)) {
        out.push_back(static_cast<uint8_t>(Tag::Float));
        Signed(out, Q(x, kFloatStep));
      } else {
        out.push_back(static_cast<uint8_t>(Tag::RawFloat));
        F32(out, x);
      }
    } else if constexpr (std::is_same_v<T, int32_t>) {
      out.push_back(static_cast<uint8_t>(Tag::Int));
      Signed(out, x);
    } else if constexpr (std::is_same_v<T, bool>) {
      out.push_back(static_cast<uint8_t>(Tag::Bool));
      out.push_back(x ? 1 : 0);
    } else if constexpr (std::is_same_v<T, Vec3>) {
      // One component out of range sends the whole vector raw, so a single tag covers all three.
      if (Quantisable(NetValue(x))) {
        out.push_back(static_cast<uint8_t>(Tag::Vec3));
        for (float c : {x.x, x.y, x.z}) Signed(out, Q(c, kVecStep));
      } else {
        out.push_back(static_cast<uint8_t>(Tag::RawVec3));
        for (float c : {x.x, x.y, x.z}) F32(out, c);
      }
    } else if constexpr (std::is_same_v<T, Quat>) {
      out.push_back(static_cast<uint8_t>(Tag::Quat));
      // The 32 packed bits only borrow F32's four-byte form; their value as a float means nothing.
      F32(out, std::bit_cast<float>(PackQuat(x)));
    } else {
      out.push_back(static_cast<uint8_t>(Tag::String));
      Varint(out, x.size());
      out.insert(out.end(), x.begin(), x.end());
    }
  }, v);
}

// The change from `base` to `v`, both quantisable and of one type.
void WriteChange(std::vector<uint8_t>& out, const NetValue& base, const NetValue& v) {
  std::visit([&](const auto& x) {
    using T = std::decay_t<decltype(x)>;
    if constexpr (std::is_same_v<T, float>) {
      Signed(out, Q(x, kFloatStep) - Q(std::get<float>(base), kFloatStep));
    } else if constexpr (std::is_same_v<T, int32_t>) {
      Signed(out, static_cast<int64_t>(x) - std::get<int32_t>(base));
    } else if constexpr (std::is_same_v<T, bool>) {
      // It changed, so it flipped.
    } else if constexpr (std::is_same_v<T, Vec3>) {
      const Vec3& b = std::get<Vec3>(base);
      Signed(out, Q(x.x, kVecStep) - Q(b.x, kVecStep));
      Signed(out, Q(x.y, kVecStep) - Q(b.y, kVecStep));
      Signed(out, Q(x.z, kVecStep) - Q(b.z, kVecStep));
    } else if constexpr (std::is_same_v<T, Quat>) {
      F32(out, std::bit_cast<float>(PackQuat(x)));
    } else {
      Varint(out, x.size());
      out.insert(out.end(), x.begin(), x.end());
    }
  }, v);
}

std::optional<std::string> ReadString(In& in) {
  const uint64_t n = in.Varint();
  // The length is checked against the bytes left before anything is copied. pos never exceeds the
  // size here, so the subtraction cannot wrap.
  if (!in.ok || n > kMaxString || n > in.b.size() - in.pos) return std::nullopt;
  std::string s(reinterpret_cast<const char*>(in.b.data() + in.pos), static_cast<size_t>(n));
  in.pos += static_cast<size_t>(n);
  return s;
}
// Twice the writer's limit, because a magnitude just under 2^30 may round up to exactly 2^30 and
// must still be accepted.
bool Fits(int64_t q) { return q > -kLimit * 2 && q < kLimit * 2; }

// An unknown tag gives nothing. Truncated input may still yield a value made of zeros, so the
// caller has to check in.ok as well as the result.
std::optional<NetValue> ReadAbsolute(In& in) {
  switch (static_cast<Tag>(in.U8())) {
    case Tag::Float: {
      const int64_t q = in.Signed();
      if (!Fits(q)) return std::nullopt;
      return NetValue(Unq(q, kFloatStep));
    }
    case Tag::RawFloat: return NetValue(in.F32());  // the stream's reader checks it is finite
    case Tag::Int: {
      const int64_t v = in.Signed();
      if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
      return NetValue(static_cast<int32_t>(v));
    }
    case Tag::Bool: {
      const uint8_t b = in.U8();
      if (b > 1) return std::nullopt;
      return NetValue(b == 1);
    }
    case Tag::Vec3: {
      Vec3 v;
      for (float* c : {&v.x, &v.y, &v.z}) {
        const int64_t q = in.Signed();
        if (!Fits(q)) return std::nullopt;
        *c = Unq(q, kVecStep);
      }
      return NetValue(v);
    }
    case Tag::RawVec3: {
      Vec3 v;
      v.x = in.F32();
      v.y = in.F32();
      v.z = in.F32();
      return NetValue(v);
    }
    case Tag::Quat: return NetValue(UnpackQuat(std::bit_cast<uint32_t>(in.F32())));
    case Tag::String:
      if (auto s = ReadString(in)) return NetValue(std::move(*s));
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<NetValue> ReadChange(In& in, const NetValue& base) {
  if (auto* f = std::get_if<float>(&base)) {
    const int64_t q = Q(*f, kFloatStep) + in.Signed();
    if (!Fits(q)) return std::nullopt;
    return NetValue(Unq(q, kFloatStep));
  }
  if (auto* i = std::get_if<int32_t>(&base)) {
    const int64_t v = static_cast<int64_t>(*i) + in.Signed();
    if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return NetValue(static_cast<int32_t>(v));
  }
  if (auto* b = std::get_if<bool>(&base)) return NetValue(!*b);
  if (auto* p = std::get_if<Vec3>(&base)) {
    Vec3 v;
    const float* from[] = {&p->x, &p->y, &p->z};
    float* to[] = {&v.x, &v.y, &v.z};
    for (int k = 0; k < 3; ++k) {
      const int64_t q = Q(*from[k], kVecStep) + in.Signed();
      if (!Fits(q)) return std::nullopt;
      *to[k] = Unq(q, kVecStep);
    }
    return NetValue(v);
  }
  if (std::holds_alternative<Quat>(base)) return NetValue(UnpackQuat(std::bit_cast<uint32_t>(in.F32())));
  if (auto s = ReadString(in)) return NetValue(std::move(*s));
  return std::nullopt;
}

// Writes the values through a NetStream, so the output is the same tagged form a component reads
// from.
std::vector<uint8_t> Written(const std::vector<NetValue>& values) {
  NetStream s;
  for (const NetValue& v : values) s.SendNext(v);
  return s.bytes();
}

}  // namespace

std::vector<uint8_t> NetStreamPacker::Pack(std::span<const uint8_t> written) {
  std::vector<uint8_t> out;
  auto values = NetStream::Values(written);
  // Returns before seq_ or the mirror is touched, so a refused message leaves no gap in the
  // numbering.
  if (!values || values->size() > kMaxValues) return out;
  const std::vector<NetValue>& base = mirror_.last_;
  // A key resets sinceKey_ to 0, the next nine messages count it to 9, and the tenth reaches
  // kKeyEvery and is a key again.
  bool key = !mirror_.have_ || ++sinceKey_ >= kKeyEvery || values->size() != base.size();
  // The base is tested too: it may have arrived raw in the last key, and a change from it could
  // not be expressed in steps.
  for (size_t i = 0; i < values->size() && !key; ++i)
    key = (*values)[i].index() != base[i].index() || !Quantisable((*values)[i]) || !Quantisable(base[i]);
  // Wraps from 255 to 0; the unpacker's cast to uint8_t makes the same step.
  out.push_back(++seq_);
  out.push_back(static_cast<uint8_t>(key ? Kind::Key : Kind::Delta));
  if (key) {
    sinceKey_ = 0;
    Varint(out, values->size());
    for (const NetValue& v : *values) WriteAbsolute(out, v);
  } else {
    // The mask is kept as an index, not a pointer, because WriteChange grows out and may move its
    // storage. Nine values take two mask bytes, the ninth being bit 0 of the second.
    const size_t maskAt = out.size();
    out.resize(out.size() + (values->size() + 7) / 8, 0);
    for (size_t i = 0; i < values->size(); ++i) {
      // An unchanged value keeps its old base, so slow drift adds up against it and is sent once
      // it rounds to another step.
      if (Same(Rebuilt((*values)[i]), base[i])) continue;
      out[maskAt + i / 8] |= static_cast<uint8_t>(1u << (i % 8));
      WriteChange(out, base[i], (*values)[i]);
    }
  }
  // Advances the mirror to what receivers will hold. On failure have_ is cleared, which forces the
  // next message to be a key.
  if (!mirror_.Unpack(out)) {
    // Only a value no reader accepts (a string past the cap) gets here: send nothing.
    mirror_.have_ = false;
    return {};
  }
  return out;
}

std::optional<std::vector<uint8_t>> NetStreamUnpacker::Unpack(std::span<const uint8_t> packed) {
  In in{packed};
  const uint8_t seq = in.U8();
  const uint8_t kind = in.U8();
  if (!in.ok) return std::nullopt;
  std::vector<NetValue> values;
  // A key is accepted whatever its seq, which is how a receiver recovers after a loss.
  if (kind == static_cast<uint8_t>(Kind::Key)) {
    const uint64_t n = in.Varint();
    if (!in.ok || n > kMaxValues) return std::nullopt;
    for (uint64_t i = 0; i < n; ++i) {
      auto v = ReadAbsolute(in);
      if (!v || !in.ok) return std::nullopt;
      values.push_back(std::move(*v));
    }
  } else if (kind == static_cast<uint8_t>(Kind::Delta)) {
    // Against the message just before it, which this device must hold.
    if (!have_ || seq != static_cast<uint8_t>(seq_ + 1)) return std::nullopt;
    const size_t maskAt = in.pos;
    in.pos += (last_.size() + 7) / 8;
    // Checked before the loop, which reads mask bytes from packed directly and not through In.
    if (in.pos > packed.size()) return std::nullopt;
    for (size_t i = 0; i < last_.size(); ++i) {
      if (!(packed[maskAt + i / 8] & (1u << (i % 8)))) {
        values.push_back(last_[i]);
        continue;
      }
      auto v = ReadChange(in, last_[i]);
      if (!v || !in.ok) return std::nullopt;
      values.push_back(std::move(*v));
    }
  } else {
    return std::nullopt;
  }
  // Left-over bytes mean the message was not understood, so it is refused before have_, seq_ and
  // last_ change.
  if (!in.atEnd()) return std::nullopt;
  have_ = true;
  seq_ = seq;
  last_ = std::move(values);
  return Written(last_);
}

}  // namespace dw
