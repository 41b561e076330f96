// dentworks-server: the room service on its own, for LAN play and for fleets of servers.
//
//   dentworks-server --port 7777                run on a fixed port
//   dentworks-server --port 0 --print-port      any free port, printed on the first line
//   dentworks-server --status HOST:PORT         ask a running server how it is
//
// SIGTERM (or Ctrl-C) drains: no new rooms, the rooms there play to their end, then it exits;
// a second signal, or the drain time running out, ends it at once.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/net/wire/StatusQuery.h"
#include "platform/net/wire/WireHost.h"
#include "server/RoomServer.h"

namespace {

// Written by the handler and read by the main loop; volatile sig_atomic_t is the type a signal
// handler may portably write. It counts instead of flagging, because the first signal starts the
// drain and the second ends the run.
volatile std::sig_atomic_t gSignals = 0;
void OnSignal(int) { gSignals = gSignals + 1; }

const char* kUsage =
    "usage: dentworks-server [options]\n"
    "  --port N            UDP port (default 7777; 0 = any free port)\n"
    "  --bind ADDR         address to bind (default 0.0.0.0)\n"
    "  --print-port        print the bound port on the first line of output\n"
    "  --cars FILE         car catalogue whose templates may be spawned (default: the data folder's cars.json)\n"
    "  --max-peers N       ENet peer slots (default 1100: 200 rooms of five and a lobby)\n"
    "  --timeout-ms N      a silent peer is dropped after this long (default 1500)\n"
    "  --drain-seconds S   longest wait for rooms to end after SIGTERM (default 900)\n"
    "  --quiet             no room event lines\n"
    "  --status HOST:PORT  query a running server, print its status and exit (1 if no answer)\n"
    "  --help              this text\n";

// Accepts a whole decimal number within lo to hi. "80x" fails because parsing stops at the x, ""
// because end never leaves s, and a null s (no argument followed the option) before any parsing. A
// number too big for long comes back from strtol as the largest long, which the callers' upper
// bounds reject. With a non-null s, out is written even when the result is false.
bool Number(const char* s, long lo, long hi, long& out) {
  if (!s) return false;
  char* end = nullptr;
  out = std::strtol(s, &end, 10);
  return end && *end == 0 && end != s && out >= lo && out <= hi;
}

// Splits at the last colon, so "lan:7777" gives "lan" and 7777. Port 0 is refused here, unlike for
// --port, since a query needs a real destination. Use host and port only after a true result:
// ":7777" fills the port and still fails.
bool SplitHostPort(const std::string& s, std::string& host, uint16_t& port) {
  const size_t colon = s.rfind(':');
  long p = 0;
  if (colon == std::string::npos || !Number(s.c_str() + colon + 1, 1, 65535, p)) return false;
  host = s.substr(0, colon);
  port = static_cast<uint16_t>(p);
  return !host.empty();
}

// One status request, one answer or none within a second.
int QueryStatus(const std::string& target) {
  std::string host;
  uint16_t port = 0;
  ENetAddress addr{};
  // The order matters: the split fills host before the lookup reads it, and ENet is initialised
  // before its first call. A failure here returns 2, while a server that stays silent gives 1.
  if (!SplitHostPort(target, host, port) || !dw::wire::InitEnet() || enet_address_set_host(&addr, host.c_str()) != 0) {
    std::fprintf(stderr, "dentworks-server: --status needs HOST:PORT\n");
    return 2;
  }
  // ENet keeps the port of an ENetAddress in host byte order, so it is assigned without swapping.
  addr.port = port;
  ENetSocket sock = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
  std::vector<uint8_t> req = dw::wire::StatusRequest();
  ENetBuffer out{};
  out.data = req.data();
  out.dataLength = req.size();
  enet_socket_send(sock, &addr, &out, 1);
  enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
  // Starts as failure; just one path, an answer that parses, sets it to 0. A timeout, a failed
  // receive and an unreadable datagram therefore all exit with 1.
  int code = 1;
  // enet_socket_wait also returns 0 when the 1000 ms run out, so the receive bit left in wait is
  // what tells an arrival from a timeout.
  if (enet_socket_wait(sock, &wait, 1000) == 0 && (wait & ENET_SOCKET_WAIT_RECEIVE)) {
    uint8_t data[256];
    ENetBuffer in{};
    in.data = data;
    in.dataLength = sizeof data;
    ENetAddress from{};
    const int n = enet_socket_receive(sock, &from, &in, 1);
    // Tested before the cast below: a negative error result would turn into a huge size_t length.
    if (n > 0)
      if (auto s = dw::wire::ParseStatusAnswer({data, static_cast<size_t>(n)})) {
        std::printf("version %s protocol %u rooms %u players %u%s\n", s->version.c_str(), s->protocol, s->rooms,
                    s->players, s->draining ? " draining" : "");
        code = 0;
      }
  }
  if (code) std::fprintf(stderr, "dentworks-server: no answer from %s\n", target.c_str());
  enet_socket_destroy(sock);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  dw::server::RoomServerConfig config;
  config.port = 7777;
  bool printPort = false, quiet = false;
  long drainSeconds = 900;
  std::string cars;
  bool carsGiven = false;
  // The catalogue path is settled by precedence: --cars, parsed later, replaces this one, and the
  // compiled-in folder below is used only when the variable is not set.
  if (const char* data = std::getenv("DENTWORKS_DATA")) cars = std::string(data) + "/cars.json";
#ifdef DW_DATA_DIR
  if (cars.empty()) cars = std::string(DW_DATA_DIR) + "/cars.json";
#endif
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Null when the option is the last argument; each option that takes a value checks for that
    // and ends in bad().
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    long n = 0;
    // Prints the message and yields exit code 2, so that an option can report and leave main in
    // one return statement.
    auto bad = [&](const char* what) {
      std::fprintf(stderr, "dentworks-server: %s needs %s (see --help)\n", a.c_str(), what);
      return 2;
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--print-port") {
      printPort = true;
    } else if (a == "--quiet") {
      quiet = true;
    } else if (a == "--port") {
      if (!Number(v, 0, 65535, n)) return bad("a port number 0-65535");
      // The cast cannot truncate, as Number has limited n to 65535. The extra ++i steps over the
      // value, which would otherwise be read as an option on the next pass.
      config.port = static_cast<uint16_t>(n), ++i;
    } else if (a == "--bind") {
      if (!v) return bad("an IP address");
      config.bindAddress = v, ++i;
    } else if (a == "--cars") {
      if (!v) return bad("a file");
      cars = v, carsGiven = true, ++i;
    } else if (a == "--max-peers") {
      if (!Number(v, 1, 4095, n)) return bad("a number 1-4095");
      config.maxPeers = static_cast<size_t>(n), ++i;
    } else if (a == "--timeout-ms") {
      if (!Number(v, 200, 60000, n)) return bad("milliseconds 200-60000");
      config.peerTimeoutMs = static_cast<uint32_t>(n), ++i;
    } else if (a == "--drain-seconds") {
      if (!Number(v, 0, 86400, n)) return bad("seconds 0-86400");
      drainSeconds = n, ++i;
    } else if (a == "--status") {
      if (!v) return bad("HOST:PORT");
      // Leaves at once: no server is started, and arguments after the target are not looked at.
      return QueryStatus(v);
    } else {
      std::fprintf(stderr, "dentworks-server: unknown option \"%s\" (see --help)\n", a.c_str());
      return 2;
    }
  }
  if (std::string err = dw::server::ReadSpawnTemplates(cars, config.spawnTemplates); !err.empty()) {
    // A catalogue named on the command line must load; without one the rooms still work, but
    // nothing can be spawned in them.
    if (carsGiven || std::filesystem::exists(cars)) {
      std::fprintf(stderr, "dentworks-server: %s\n", err.c_str());
      return 2;
    }
    std::fprintf(stderr, "dentworks-server: no car catalogue at %s: networked cars will be refused (see --cars)\n", cars.c_str());
  }
  if (!quiet)
    config.log = [](std::string_view line) {
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
      std::fflush(stdout);
    };
  dw::server::RoomServer server(config);
  if (std::string err = server.Start(); !err.empty()) {
    std::fprintf(stderr, "dentworks-server: %s\n", err.c_str());
    return 1;
  }
  // Asks the server and not config: with --port 0 the real port is known only once Start has bound
  // it.
  if (printPort) std::printf("%u\n", server.port());
  if (!quiet) std::printf("listening on %s:%u, %zu car templates may be spawned\n", config.bindAddress.c_str(), server.port(), config.spawnTemplates.size());
  // Lets a launcher reading the port through a pipe see it now, before the loop below begins.
  std::fflush(stdout);

  // Both signals share one handler and one count, so SIGTERM followed by Ctrl-C makes two. Until
  // these calls, either signal has its default action and ends the process.
  struct sigaction sa{};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);

  std::chrono::steady_clock::time_point deadline{};
  for (;;) {
    server.Poll(10);
    // The draining() test keeps this to the first pass after the signal; without it every pass
    // would push the deadline further away.
    if (gSignals > 0 && !server.draining()) {
      server.BeginDrain();
      deadline = std::chrono::steady_clock::now() + std::chrono::seconds(drainSeconds);
    }
    // With --drain-seconds 0 the deadline is the moment the drain began, so the loop can end in
    // that same pass. The deadline is compared only while draining, because before that it holds
    // no real time.
    if (server.drained() || gSignals > 1 || (server.draining() && std::chrono::steady_clock::now() >= deadline)) break;
  }
  if (!quiet) std::printf("stopped with %u rooms open\n", server.stats().rooms.load());
  return 0;
}
