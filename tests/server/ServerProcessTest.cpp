// dentworks-server as a process: the port it prints, room event lines, SIGTERM draining the
// rooms it has before it exits, and the car catalogue it reads its allow-list from.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/net/wire/WireConnection.h"
#include "server/RoomServer.h"

namespace dw {
namespace {

using namespace wire;

// Runs the server binary as a child with its standard output on a pipe, and judges it by its
// output lines, its answers to clients and its exit status. The first test reads the output in
// order: the port, the catalogue line, then the log, which also tells it when the signal has been
// acted on. Client keeps messages it was not asked for in an inbox, so awaiting one type loses no
// other. The second test starts no process and calls the catalogue reader directly.
struct ServerProcess {
  pid_t pid = -1;
  FILE* out = nullptr;
  explicit ServerProcess(const std::string& cars) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      const std::string exe = std::string(DW_TEST_BINARY_DIR) + "/dentworks-server";
      execl(exe.c_str(), exe.c_str(), "--port", "0", "--print-port", "--bind", "127.0.0.1", "--cars", cars.c_str(), nullptr);
      // Reached only if execl fails. _exit skips the exit handlers and stdio buffers copied from
      // the test process.
      _exit(127);
    }
    // The parent must drop its copy of the write end, or reading would never see the end of output
    // after the child exits.
    close(fds[1]);
    out = fdopen(fds[0], "r");
  }
  ~ServerProcess() {
    // With WNOHANG, 0 means the child is still running; if it has already exited, this call reaps
    // it and no kill is needed.
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (out) fclose(out);
  }
  // An empty string means the end of output: even a blank line would carry its newline.
  std::string Line() {
    char buf[512];
    return out && std::fgets(buf, sizeof buf, out) ? std::string(buf) : std::string();
  }
};

struct Client {
  Connection conn;
  std::vector<Message> inbox;
  void Pump() {
    conn.Poll(1, [&](const ConnectionEvent& e) {
      if (e.kind == ConnectionEvent::Kind::Message) inbox.push_back(*e.message);
    });
  }
  template <class M>
  std::optional<M> Await() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      Pump();
      for (auto it = inbox.begin(); it != inbox.end(); ++it)
        if (auto* m = std::get_if<M>(&*it)) {
          // Copied out first, because erase invalidates m.
          M v = *m;
          inbox.erase(it);
          return v;
        }
    }
    return std::nullopt;
  }
};

TEST(ServerProcess, SigtermDrainsTheRoomsThenExits) {
  ServerProcess server(std::string(DW_TEST_DATA_DIR) + "/server/cars.json");
  ASSERT_GT(server.pid, 0);
  const int port = std::atoi(server.Line().c_str());
  ASSERT_GT(port, 0);
  EXPECT_NE(server.Line().find("2 car templates"), std::string::npos);

  Client a, b;
  for (Client* c : {&a, &b}) {
    ASSERT_EQ(c->conn.Open("127.0.0.1", static_cast<uint16_t>(port)), "");
  }
  auto connect = [&](Client& c) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!c.conn.connected() && std::chrono::steady_clock::now() < end) c.Pump();
    c.conn.Send(Hello{"0.111"});
    return c.Await<Welcome>().has_value();
  };
  ASSERT_TRUE(connect(a));
  ASSERT_TRUE(connect(b));
  a.conn.Send(CreateRoom{"before", 5});
  ASSERT_TRUE(a.Await<Joined>());
  a.conn.Send(Instantiate{ViewBlockStart(0) + 1, "carJeep2Prefab", {}, {}});
  ASSERT_TRUE(a.Await<Spawned>()) << "the catalogue's templates are allowed";

  ASSERT_EQ(kill(server.pid, SIGTERM), 0);
  // Waiting for this line keeps b's request from overtaking the signal. End of output stops the
  // loop too, so a server that died fails the assertion below.
  std::string log, line;
  while (log.find("draining") == std::string::npos && !(line = server.Line()).empty()) log += line;
  ASSERT_NE(log.find("draining"), std::string::npos) << log;
  // No new room while draining; the process waits for the one there.
  b.conn.Send(CreateRoom{"after", 5});
  const std::optional<Refused> refused = b.Await<Refused>();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->reason, RefuseReason::Draining);
  a.Pump();
  EXPECT_EQ(waitpid(server.pid, nullptr, WNOHANG), 0) << "it left while a room was open";
  a.conn.Send(LeaveRoom{});
  a.conn.Flush();
  for (int i = 0; i < 20; ++i) a.Pump();
  // Stays -1 if the server outlives the deadline; its low seven bits are then 0x7F, so WIFEXITED
  // is false and the test fails.
  int status = -1;
  const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (waitpid(server.pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < stop) a.Pump();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  while (!(line = server.Line()).empty()) log += line;
  EXPECT_NE(log.find("room \"before\" created in lobby \"0.111\""), std::string::npos) << log;
  EXPECT_NE(log.find("draining"), std::string::npos) << log;
  EXPECT_NE(log.find("room \"before\" removed"), std::string::npos) << log;
  // Already reaped, and the system may reuse the number, so the destructor must leave it alone.
  server.pid = -1;
}

TEST(ServerProcess, TheCatalogueIsCheckedWhereItEnters) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("dw_cars_" + std::to_string(getpid()));
  fs::create_directories(dir);
  struct Case {
    const char* text;  // null: no file at all
    const char* message;
  };
  const Case cases[] = {
      {nullptr, ": cannot be read"},
      {"{\"cars\": [", ": not valid JSON"},
      {"{\"cars\": {}}", ": /cars: expected an array"},
      {"{\"cars\": [{\"price\": 5}]}", ": /cars/0/template: expected a string"},
      {"{\"cars\": [{\"template\": \"a\"}, {\"template\": \"../etc\"}]}", ": /cars/1/template: expected a template name"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path file = dir / ("cars" + std::to_string(n++) + ".json");
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read.
    if (c.text) std::ofstream(file) << c.text;
    std::vector<std::string> out;
    const std::string err = server::ReadSpawnTemplates(file.string(), out);
    // A match at position 0 means the error starts with the path and message; more detail may
    // follow.
    EXPECT_EQ(err.rfind(file.string() + c.message, 0), 0u) << err;
  }
  std::vector<std::string> out;
  EXPECT_EQ(server::ReadSpawnTemplates(std::string(DW_TEST_DATA_DIR) + "/server/cars.json", out), "");
  EXPECT_EQ(out, (std::vector<std::string>{"carJeep1Prefab", "carJeep2Prefab"}));
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace dw
