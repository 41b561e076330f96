// What a networked car costs on the wire. Five cars of the frozen seeded derby (seed 7) drive
// for 20 s; every 0.05 s (the 20 Hz exchange) each car writes its 21-value message, which is
// measured three ways: the naive encoding (each value at its own size, no tags: 101 bytes and
// the name), the typed stream the view writes (a tag byte per value) and the packed form that
// travels (quantised, deltas against the message before, a key every tenth). Goal: packed
// <= 1/4 of naive.
//
// Then the recorded packed messages are played into a real room of five on loopback, each
// client sending at 20 Hz on its own phase, for 3 s of wall time, and one client's downstream
// is counted as it arrives: UDP payload bytes (ENet's headers, acknowledgements and pings
// included) plus 28 bytes of IPv4 and UDP header per datagram. Goal: <= 24 kbit/s per player.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <variant>
#include <vector>

#include "FrozenDerby.h"
#include "Ratios.h"
#include "platform/core/World.h"
#include "platform/net/NetStreamPacker.h"
#include "platform/net/wire/WireConnection.h"
#include "play/CarControl.h"
#include "play/Kest_QuarnNetwork.h"
#include "server/RoomServer.h"

namespace dw {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCars = 5;
constexpr float kSeconds = 20, kPeriod = 0.05f;

size_t NaiveSize(const std::vector<NetValue>& values) {
  size_t n = 0;
  for (const NetValue& v : values)
    n += std::visit([](const auto& x) -> size_t {
      using T = std::decay_t<decltype(x)>;
      if constexpr (std::is_same_v<T, bool>) return 1;
      else if constexpr (std::is_same_v<T, Vec3>) return 12;
      else if constexpr (std::is_same_v<T, Quat>) return 16;
      else if constexpr (std::is_same_v<T, std::string>) return 1 + x.size();
      else return 4;
    }, v);
  return n;
}

// The derby's messages, per car in order.
std::vector<std::vector<std::vector<uint8_t>>>& Recorded() {
  static std::vector<std::vector<std::vector<uint8_t>>> packed(kCars);
  return packed;
}

void BM_NetStreamEncoding(benchmark::State& state) {
  size_t naive = 0, typed = 0, packedBytes = 0, messages = 0;
  for (auto _ : state) {
    World world;
    world.random().Seed(7);
    std::vector<CarControl*> cars = bench::LoadFrozenDerby(world, kCars);
    std::vector<NetStreamPacker> packers(cars.size());
    auto& recorded = Recorded();
    for (auto& r : recorded) r.clear();
    naive = typed = packedBytes = messages = 0;
    for (float t = 0; t < kSeconds; t += kPeriod) {
      world.Frame(kPeriod);
      for (size_t i = 0; i < cars.size(); ++i) {
        auto* k = cars[i] ? cars[i]->GetComponent<Kest_QuarnNetwork>() : nullptr;
        if (!k) continue;
        k->playerName = "Player" + std::to_string(i + 1);  // what an empty store names a player
        NetStream s;
        k->WriteMessage(s);
        naive += NaiveSize(*NetStream::Values(s.bytes()));
        typed += s.bytes().size();
        auto p = packers[i].Pack(s.bytes());
        packedBytes += p.size();
        recorded[i].push_back(std::move(p));
        ++messages;
      }
    }
  }
  if (messages == 0) {
    state.SkipWithError("no car wrote a message");
    bench::ReportNotMeasured("car stream bytes, packed / naive", 0.25, false, "no car wrote a message");
    return;
  }
  const double m = static_cast<double>(messages);
  bench::ReportRatio("car stream bytes, packed / naive", static_cast<double>(packedBytes) / static_cast<double>(naive), 0.25);
  bench::ReportFigure("car stream message, naive", static_cast<double>(naive) / m, "bytes");
  bench::ReportFigure("car stream message, typed (as the view writes it)", static_cast<double>(typed) / m, "bytes");
  bench::ReportFigure("car stream message, packed", static_cast<double>(packedBytes) / m, "bytes");
}
BENCHMARK(BM_NetStreamEncoding)->Iterations(1)->Unit(benchmark::kMillisecond);

template <class Pred>
bool PumpUntil(std::vector<wire::Connection>& conns, Pred pred, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (!pred()) {
    if (Clock::now() > end) return false;
    for (auto& c : conns) c.Poll(1, [](const wire::ConnectionEvent&) {});
  }
  return true;
}

void BM_NetStreamDownstream(benchmark::State& state) {
  const auto& recorded = Recorded();
  const std::string label = "downstream per player, 5-car room at 20 Hz (kbit/s / 24)";
  if (recorded.empty() || recorded[0].empty()) {
    state.SkipWithError("run BM_NetStreamEncoding first");
    bench::ReportNotMeasured(label, 1.0, false, "no recorded derby (BM_NetStreamEncoding filtered out)");
    return;
  }
  double kbits = 0;
  for (auto _ : state) {
    server::RoomServerConfig config;
    config.bindAddress = "127.0.0.1";
    config.port = 0;
    config.spawnTemplates = {"carJeep1Prefab"};
    server::RoomServerThread server(std::move(config));
    if (!server.Start().empty()) {
      state.SkipWithError("the room service would not start");
      return;
    }
    std::vector<wire::Connection> conns(kCars);
    for (auto& c : conns) c.Open("127.0.0.1", server.port());
    // Connect, enter the lobby, one creates the room and the rest join, each spawns its car.
    bool welcomed[kCars] = {}, asked[kCars] = {}, joined[kCars] = {};
    auto all = [&] { return std::all_of(std::begin(joined), std::end(joined), [](bool b) { return b; }); };
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (!all() && Clock::now() < end) {
      for (int i = 0; i < kCars; ++i) {
        auto& c = conns[static_cast<size_t>(i)];
        c.Poll(0, [&](const wire::ConnectionEvent& e) {
          if (e.kind == wire::ConnectionEvent::Kind::Connected) c.Send(wire::Hello{"bench"});
          if (!e.message) return;
          if (std::holds_alternative<wire::Welcome>(*e.message)) welcomed[i] = true;
          if (std::holds_alternative<wire::Joined>(*e.message)) {
            joined[i] = true;
            c.Send(wire::Instantiate{wire::ViewBlockStart(i) + 1, "carJeep1Prefab", {}, {}});
          }
        });
        // The first creates the room; the others join once it is there.
        if (welcomed[i] && !asked[i] && (i == 0 || joined[0])) {
          asked[i] = true;
          if (i == 0)
            c.Send(wire::CreateRoom{"bench", 5});
          else
            c.Send(wire::JoinRoom{"bench"});
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!all()) {
      state.SkipWithError("a client did not get into the room");
      bench::ReportNotMeasured(label, 1.0, false, "a client did not get into the room");
      return;
    }
    PumpUntil(conns, [] { return false; }, 0.3);  // the spawns settle

    const wire::Connection& listener = conns[1];
    const uint64_t bytes0 = listener.receivedBytes(), datagrams0 = listener.receivedDatagrams();
    const auto start = Clock::now();
    const double seconds = 3;
    const size_t ticks = static_cast<size_t>(seconds * 20);
    size_t next[kCars] = {};
    while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
      const double t = std::chrono::duration<double>(Clock::now() - start).count();
      for (int i = 0; i < kCars; ++i) {
        // Each client on its own phase, as real games are.
        const double due = (static_cast<double>(next[i]) + i / static_cast<double>(kCars)) / 20.0;
        if (t < due || next[i] >= ticks) continue;
        const auto& msgs = recorded[static_cast<size_t>(i)];
        conns[static_cast<size_t>(i)].Send(wire::Stream{wire::ViewBlockStart(i) + 1, msgs[next[i] % msgs.size()]});
        conns[static_cast<size_t>(i)].Flush();
        ++next[i];
      }
      for (auto& c : conns) c.Poll(0, [](const wire::ConnectionEvent&) {});
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double b = static_cast<double>(listener.receivedBytes() - bytes0);
    const double d = static_cast<double>(listener.receivedDatagrams() - datagrams0);
    kbits = (b + 28 * d) * 8 / wall / 1000;
    for (auto& c : conns) c.Close();
    server.Stop();
  }
  bench::ReportRatio(label, kbits / 24, 1.0);
  bench::ReportFigure("downstream per player, 5-car room at 20 Hz", kbits, "kbit/s");
}
BENCHMARK(BM_NetStreamDownstream)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dw
