// The room service under load: one server thread (one core) on loopback, rooms of five
// protocol clients streaming at 20 Hz from another process, rooms swept upwards until the
// 99th percentile relay latency passes 10 ms or messages go missing. Prints the rooms held at
// p99 <= 10 ms (goal >= 200) and the server's CPU time per relayed message.
//
// A sweep step whose load generator fell behind its own schedule or ran its threads near flat
// out measured the generator, not the server: it is reported invalid and ends the sweep.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "Ratios.h"
#include "platform/net/wire/WireConnection.h"
#include "server/RoomServer.h"

namespace dw {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPerRoom = 5;
constexpr double kRateHz = 20;
constexpr double kWarmSeconds = 1.5, kMeasureSeconds = 3;
constexpr int kGenThreads = 6;
constexpr size_t kPayload = 60;  // bytes of state per message, about a packed car

int64_t NowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

double ThreadCpuSeconds(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// What the load generator sends back through its pipe.
struct GenReport {
  int ready = 0;              // clients in their room with their car spawned
  uint64_t sent = 0, received = 0;  // during the measured window
  double p50Ms = 0, p99Ms = 0;
  double worstLateMs = 0;     // how far a send tick slipped behind its schedule
  double busiest = 0;         // CPU time / wall time of the busiest generator thread
  bool setupFailed = false;
};

struct GenClient {
  wire::Connection conn;
  int room = 0, index = 0;
  uint32_t view = 0;
  bool joined = false, spawned = false;
};

// The generator: kGenThreads threads, each with its own share of the clients.
GenReport RunGenerator(uint16_t port, int rooms) {
  const int total = rooms * kPerRoom;
  std::vector<std::unique_ptr<GenClient>> clients;
  for (int i = 0; i < total; ++i) {
    auto c = std::make_unique<GenClient>();
    c->room = i / kPerRoom;
    c->index = i % kPerRoom;
    clients.push_back(std::move(c));
  }
  std::atomic<int> ready{0};
  std::atomic<bool> failed{false};
  const int64_t start = NowNs();
  const int64_t setupDeadline = start + 20'000'000'000;
  std::atomic<int64_t> measureFrom{0}, measureTo{0};
  std::vector<GenReport> parts(kGenThreads);
  std::vector<std::vector<float>> latencies(kGenThreads);

  auto work = [&](int t) {
    std::vector<GenClient*> mine;
    for (int i = t; i < total; i += kGenThreads) mine.push_back(clients[static_cast<size_t>(i)].get());
    // Room creators first, then the joiners once their room exists.
    for (GenClient* c : mine) c->conn.Open("127.0.0.1", port, 5000);
    auto pump = [&](GenClient& c) {
      c.conn.Poll(0, [&](const wire::ConnectionEvent& e) {
        if (e.kind == wire::ConnectionEvent::Kind::Connected) c.conn.Send(wire::Hello{"bench"});
        if (e.kind == wire::ConnectionEvent::Kind::Disconnected) failed = true;
        if (e.kind != wire::ConnectionEvent::Kind::Message) return;
        const wire::Message& m = *e.message;
        const std::string name = "r" + std::to_string(c.room);
        if (std::holds_alternative<wire::Welcome>(m)) {
          if (c.index == 0) c.conn.Send(wire::CreateRoom{name, 5});
        } else if (auto* list = std::get_if<wire::RoomList>(&m)) {
          if (c.index != 0 && !c.joined)
            for (const auto& r : list->rooms)
              if (r.name == name) {
                c.conn.Send(wire::JoinRoom{name});
                c.joined = true;  // asked; a refusal would show as a missing client
                break;
              }
        } else if (auto* j = std::get_if<wire::Joined>(&m)) {
          c.joined = true;
          c.view = wire::ViewBlockStart(j->slot) + 1;
          c.conn.Send(wire::Instantiate{c.view, "carJeep1Prefab", {}, {}});
        } else if (auto* s = std::get_if<wire::Spawned>(&m)) {
          if (s->viewId == c.view && !c.spawned) {
            c.spawned = true;
            ++ready;
          }
        } else if (auto* st = std::get_if<wire::Stream>(&m)) {
          int64_t sentAt = 0;
          if (st->data.size() >= sizeof sentAt) std::memcpy(&sentAt, st->data.data(), sizeof sentAt);
          const int64_t now = NowNs();
          if (sentAt >= measureFrom && sentAt < measureTo && measureTo > 0) {
            ++parts[static_cast<size_t>(t)].received;
            latencies[static_cast<size_t>(t)].push_back(static_cast<float>(now - sentAt) * 1e-6f);
          }
        }
      });
      c.conn.Flush();
    };
    while (ready < total && !failed && NowNs() < setupDeadline) {
      for (GenClient* c : mine) pump(*c);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (ready < total) {
      failed = true;
      return;
    }
    // Everyone streams from a shared start; each thread keeps its own 20 Hz schedule.
    if (measureFrom == 0) {
      const int64_t begin = NowNs() + static_cast<int64_t>(kWarmSeconds * 1e9);
      int64_t expected = 0;
      measureFrom.compare_exchange_strong(expected, begin);
      measureTo = measureFrom + static_cast<int64_t>(kMeasureSeconds * 1e9);
    }
    const int64_t period = static_cast<int64_t>(1e9 / kRateHz);
    // Spread the clients' sends over the period, as real clients are.
    const int64_t offset = period * t / kGenThreads;
    int64_t next = NowNs() + offset;
    clockid_t cpu;
    pthread_getcpuclockid(pthread_self(), &cpu);
    double cpuAtStart = -1;
    int64_t wallAtStart = 0;
    std::vector<uint8_t> payload(kPayload, 0);
    GenReport& me = parts[static_cast<size_t>(t)];
    while (NowNs() < measureTo + 200'000'000) {
      const int64_t now = NowNs();
      if (now >= measureFrom && cpuAtStart < 0) {
        cpuAtStart = ThreadCpuSeconds(cpu);
        wallAtStart = now;
      }
      if (now >= next) {
        if (now >= measureFrom && now < measureTo) me.worstLateMs = std::max(me.worstLateMs, static_cast<double>(now - next) * 1e-6);
        for (GenClient* c : mine) {
          const int64_t stamp = NowNs();
          std::memcpy(payload.data(), &stamp, sizeof stamp);
          c->conn.Send(wire::Stream{c->view, payload});
          if (stamp >= measureFrom && stamp < measureTo) ++me.sent;
        }
        next += period;
      }
      for (GenClient* c : mine) pump(*c);
      if (NowNs() < next) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (cpuAtStart >= 0) me.busiest = (ThreadCpuSeconds(cpu) - cpuAtStart) / (static_cast<double>(NowNs() - wallAtStart) * 1e-9);
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kGenThreads; ++t) threads.emplace_back(work, t);
  for (auto& th : threads) th.join();

  GenReport r;
  r.ready = ready;
  r.setupFailed = failed;
  std::vector<float> all;
  for (int t = 0; t < kGenThreads; ++t) {
    r.sent += parts[static_cast<size_t>(t)].sent;
    r.received += parts[static_cast<size_t>(t)].received;
    r.worstLateMs = std::max(r.worstLateMs, parts[static_cast<size_t>(t)].worstLateMs);
    r.busiest = std::max(r.busiest, parts[static_cast<size_t>(t)].busiest);
    all.insert(all.end(), latencies[static_cast<size_t>(t)].begin(), latencies[static_cast<size_t>(t)].end());
  }
  if (!all.empty()) {
    std::sort(all.begin(), all.end());
    r.p50Ms = all[all.size() / 2];
    r.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  }
  for (auto& c : clients) c->conn.Close();
  return r;
}

struct StepResult {
  GenReport gen;
  double serverCpuSeconds = 0;
  uint64_t relayed = 0;
  bool ran = false;
};

// One sweep step: a fresh server on a thread of this process, the generator in a child.
StepResult RunStep(int rooms) {
  StepResult out;
  server::RoomServerConfig config;
  config.bindAddress = "127.0.0.1";
  config.port = 0;
  config.maxPeers = static_cast<size_t>(rooms * kPerRoom + 16);
  config.spawnTemplates = {"carJeep1Prefab"};
  config.peerTimeoutMs = 5000;
  server::RoomServer server(config);
  if (!server.Start().empty()) return out;
  std::atomic<bool> stop{false};
  std::thread serverThread([&] {
    while (!stop) server.Poll(1);
  });
  clockid_t serverCpu;
  pthread_getcpuclockid(serverThread.native_handle(), &serverCpu);

  int fds[2];
  if (pipe(fds) != 0) {
    stop = true;
    serverThread.join();
    return out;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
    GenReport r = RunGenerator(server.port(), rooms);
    [[maybe_unused]] ssize_t w = write(fds[1], &r, sizeof r);
    _exit(0);
  }
  close(fds[1]);
  // The server's CPU from the first relayed message to the generator's report: streaming
  // only, every seat taken before it starts.
  double cpuStart = 0;
  uint64_t relStart = 0;
  bool started = false;
  GenReport r{};
  for (;;) {
    pollfd pfd{fds[0], POLLIN, 0};
    const int ready = ::poll(&pfd, 1, started ? 100 : 2);
    if (!started && server.stats().relayed > 0) {
      started = true;
      cpuStart = ThreadCpuSeconds(serverCpu);
      relStart = server.stats().relayed;
    }
    if (ready > 0) {
      if (read(fds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r)) out.ran = true;
      break;
    }
  }
  const double cpuEnd = ThreadCpuSeconds(serverCpu);
  const uint64_t relEnd = server.stats().relayed;
  close(fds[0]);
  waitpid(child, nullptr, 0);
  stop = true;
  serverThread.join();
  out.gen = r;
  out.serverCpuSeconds = cpuEnd - cpuStart;
  out.relayed = relEnd - relStart;
  return out;
}

void BM_RoomServiceSweep(benchmark::State& state) {
  int held = 0;
  double cpuPerMessageUs = -1;
  std::string invalid;
  for (auto _ : state) {
    for (int rooms : {25, 50, 100, 150, 200, 250, 300, 400}) {
      const StepResult s = RunStep(rooms);
      const GenReport& g = s.gen;
      const double expected = static_cast<double>(g.sent) * (kPerRoom - 1);
      const double loss = expected > 0 ? 1 - static_cast<double>(g.received) / expected : 1;
      std::printf("rooms %3d: clients %4d/%4d  p50 %6.2f ms  p99 %6.2f ms  loss %5.2f %%  late %5.1f ms  busiest gen thread %3.0f %%  server %.2f us/msg\n",
                  rooms, g.ready, rooms * kPerRoom, g.p50Ms, g.p99Ms, loss * 100, g.worstLateMs, g.busiest * 100,
                  s.relayed ? s.serverCpuSeconds / static_cast<double>(s.relayed) * 1e6 : 0.0);
      std::fflush(stdout);
      if (!s.ran || g.setupFailed || g.ready < rooms * kPerRoom) {
        invalid = "the generator could not seat " + std::to_string(rooms * kPerRoom) + " clients";
        break;
      }
      // A generator late by half its period, or with a thread near flat out, measured itself.
      if (g.worstLateMs > 25 || g.busiest > 0.8) {
        invalid = "load generator fell behind at " + std::to_string(rooms) + " rooms";
        break;
      }
      if (g.p99Ms > 10 || loss > 0.01) break;
      held = rooms;
      if (s.relayed) cpuPerMessageUs = s.serverCpuSeconds / static_cast<double>(s.relayed) * 1e6;
    }
  }
  const std::string label = "room service: rooms of 5 at 20 Hz held at p99 relay <= 10 ms, one server thread";
  if (held == 0)
    bench::ReportNotMeasured(label, 200, true, invalid.empty() ? "the first step missed" : invalid);
  else
    bench::ReportRatio(label + (invalid.empty() ? "" : " (then " + invalid + ")"), held, 200, true);
  if (cpuPerMessageUs >= 0) bench::ReportFigure("room service: server CPU per relayed message", cpuPerMessageUs, "us");
}
BENCHMARK(BM_RoomServiceSweep)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace dw
