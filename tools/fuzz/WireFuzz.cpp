// A fuzz driver for the wire decoders, outside CI: tools/fuzz-wire builds it with ASan and
// UBSan and feeds it 10^7 inputs. Each input is decoded as the server and as a client would;
// whatever decodes must encode to bytes that decode to the same message (rotations up to
// rounding), and the status answer parser must not fault either.
//
// Also a libFuzzer target: clang++ -fsanitize=fuzzer,address -DDW_LIBFUZZER ... builds
// LLVMFuzzerTestOneInput instead of main.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <span>
#include <vector>

#include "platform/net/wire/Messages.h"
#include "platform/net/wire/StatusQuery.h"

namespace {

using namespace dw::wire;

[[noreturn]] void Fault(const char* what, std::span<const uint8_t> bytes) {
  std::fprintf(stderr, "%s:", what);
  for (uint8_t b : bytes) std::fprintf(stderr, " %02x", b);
  std::fprintf(stderr, "\n");
  std::abort();
}

// Equal, but a rotation may move by rounding when it is renormalised again.
bool Near(float a, float b) { return std::fabs(a - b) <= 1e-6f; }
template <class M>
bool SamePose(const M& a, const M& b) {
  return a.viewId == b.viewId && a.templateName == b.templateName && a.position == b.position &&
         Near(a.rotation.x, b.rotation.x) && Near(a.rotation.y, b.rotation.y) && Near(a.rotation.z, b.rotation.z) &&
         Near(a.rotation.w, b.rotation.w);
}
bool Same(const Message& a, const Message& b) {
  if (auto* x = std::get_if<Spawned>(&a))
    if (auto* y = std::get_if<Spawned>(&b)) return x->ownerSlot == y->ownerSlot && SamePose(*x, *y);
  if (auto* x = std::get_if<Instantiate>(&a))
    if (auto* y = std::get_if<Instantiate>(&b)) return SamePose(*x, *y);
  return a == b;
}

void Check(std::span<const uint8_t> bytes) {
  for (Side side : {Side::Server, Side::Client}) {
    const Decoded d = Decode(bytes, side);
    if (!d.message) {
      if (d.error == DecodeError::None) Fault("refused without a reason", bytes);
      continue;
    }
    const std::vector<uint8_t> again = Encode(*d.message);
    const Decoded d2 = Decode(again, side);
    // Rotations are renormalised on the way in, so the bytes may differ; the message may not.
    if (!d2.message || !Same(*d2.message, *d.message)) Fault("decodes, but its encoding does not decode the same", bytes);
  }
  (void)ParseStatusAnswer(bytes);
  (void)IsStatusRequest(bytes);
}

// Valid messages of every type, the seeds the mutations start from.
std::vector<std::vector<uint8_t>> Seeds() {
  const std::vector<Message> ms = {
      Hello{"0.111"}, CreateRoom{"r 12345678", 5}, JoinRoom{"r"}, LeaveRoom{}, SetScene{"derbytrack1"},
      Instantiate{1001, "carJeep1Prefab", {1, 2, 3}, {}}, DestroyView{1001}, Stream{1001, {1, 2, 3, 4, 5, 6, 7, 8}},
      Welcome{}, RoomList{{{"a", 1, 5}, {"b 12345678", 5, 5}}}, Joined{"r", 1, 0, 3, "derbytrack2"},
      Refused{MsgType::JoinRoom, RefuseReason::RoomFull}, RoomState{0, 1}, LoadScene{"derbytrack3"},
      Spawned{2001, 1, "carJeep2Prefab", {}, {0, 0.7071068f, 0, 0.7071068f}}, Despawned{2001}};
  std::vector<std::vector<uint8_t>> out;
  for (const Message& m : ms) out.push_back(Encode(m));
  out.push_back(StatusAnswer(ServerStatus{false, 3, 7, kProtocolVersion, "dentworks-server"}, kStatusRequestBytes));
  return out;
}

}  // namespace

#ifdef DW_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Check({data, size});
  return 0;
}
#else
int main(int argc, char** argv) {
  const long count = argc > 1 ? std::atol(argv[1]) : 10'000'000;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 1;
  std::mt19937 rng(seed);
  const auto seeds = Seeds();
  std::vector<uint8_t> buf;
  for (long i = 0; i < count; ++i) {
    const unsigned kind = rng() % 8;
    if (kind == 0) {
      // Bytes of any value, of any length up to a few hundred.
      buf.resize(rng() % 300);
      for (auto& b : buf) b = static_cast<uint8_t>(rng());
    } else {
      buf = seeds[rng() % seeds.size()];
      const unsigned edits = 1 + rng() % 4;
      for (unsigned e = 0; e < edits && !buf.empty(); ++e) {
        switch (rng() % 5) {
          case 0: buf[rng() % buf.size()] = static_cast<uint8_t>(rng()); break;   // one byte
          case 1: buf[rng() % buf.size()] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;  // one bit
          case 2: buf.resize(rng() % buf.size()); break;                           // cut short
          case 3: buf.insert(buf.begin() + static_cast<long>(rng() % (buf.size() + 1)), static_cast<uint8_t>(rng())); break;
          case 4: buf[rng() % buf.size()] = static_cast<uint8_t>((rng() & 1) ? 0xFF : 0x00); break;  // extremes
        }
      }
      // Often keep the header's length honest, so the fields behind it get exercised.
      if (buf.size() >= 3 && (rng() & 1)) {
        const size_t len = buf.size() - 3;
        buf[1] = static_cast<uint8_t>(len);
        buf[2] = static_cast<uint8_t>(len >> 8);
      }
    }
    Check(buf);
    if ((i + 1) % 1'000'000 == 0) std::printf("%ld inputs\n", i + 1), std::fflush(stdout);
  }
  std::printf("%ld inputs, no fault\n", count);
  return 0;
}
#endif
