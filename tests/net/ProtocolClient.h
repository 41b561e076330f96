#pragma once
// Test clients that speak the room protocol directly, and a fixture with a real server on a
// thread of its own on 127.0.0.1 (any free port). Every wait pumps every client, so nobody's
// connection starves while the test waits for another's message, and every wait is bounded.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "platform/net/wire/WireConnection.h"
#include "server/RoomServer.h"

namespace dw::test {

struct ProtocolClient {
  wire::Connection conn;
  std::vector<wire::Message> inbox;
  wire::RoomList firstList;  // what the lobby showed on arrival
  bool disconnected = false;

  void Pump(uint32_t waitMs) {
    conn.Poll(waitMs, [&](const wire::ConnectionEvent& e) {
      if (e.kind == wire::ConnectionEvent::Kind::Message) inbox.push_back(*e.message);
      if (e.kind == wire::ConnectionEvent::Kind::Disconnected) disconnected = true;
    });
  }
  template <class M>
  std::optional<M> Take() {
    for (auto it = inbox.begin(); it != inbox.end(); ++it)
      if (auto* m = std::get_if<M>(&*it)) {
        M out = *m;
        inbox.erase(it);
        return out;
      }
    return std::nullopt;
  }
  template <class M>
  bool Has() const {
    for (const auto& m : inbox)
      if (std::holds_alternative<M>(m)) return true;
    return false;
  }
};

class RoomServerFixture : public ::testing::Test {
 protected:
  static constexpr auto kWait = std::chrono::seconds(10);  // a bound, never a measurement

  void StartServer(server::RoomServerConfig config = {}) {
    config.bindAddress = "127.0.0.1";
    config.port = 0;
    if (config.spawnTemplates.empty()) config.spawnTemplates = {"carJeep1Prefab", "carJeep2Prefab"};
    server_ = std::make_unique<server::RoomServerThread>(std::move(config));
    ASSERT_EQ(server_->Start(), "");
  }
  void SetUp() override { StartServer(); }
  void TearDown() override {
    clients_.clear();
    server_.reset();
  }

  uint16_t port() const { return server_->port(); }
  const server::RoomServerStats& stats() const { return server_->stats(); }
  void RestartServer(server::RoomServerConfig config) {
    clients_.clear();
    server_.reset();
    StartServer(std::move(config));
  }

  void PumpAll(uint32_t waitMs = 1) {
    for (auto& c : clients_) c->Pump(waitMs);
  }
  // Pumps until pred() holds; false after the bound.
  template <class Pred>
  bool Until(Pred pred) {
    const auto end = std::chrono::steady_clock::now() + kWait;
    while (!pred()) {
      if (std::chrono::steady_clock::now() > end) return false;
      PumpAll();
    }
    return true;
  }
  template <class M>
  M Await(ProtocolClient& c) {
    std::optional<M> m;
    EXPECT_TRUE(Until([&] { return (m = c.Take<M>()).has_value(); })) << "no message of the awaited type came";
    return m.value_or(M{});
  }
  // The first message of its type that passes `pred`; earlier ones are passed over.
  template <class M, class Pred>
  M AwaitWhere(ProtocolClient& c, Pred pred) {
    std::optional<M> m;
    EXPECT_TRUE(Until([&] {
      while ((m = c.Take<M>()))
        if (pred(*m)) return true;
      return false;
    })) << "no such message came";
    return m.value_or(M{});
  }
  // Nothing of the type arrives while everybody is pumped for a moment (a bounded look, for
  // messages that must not come).
  template <class M>
  bool NoneArrives(ProtocolClient& c) {
    for (int i = 0; i < 20; ++i) PumpAll(1);
    return !c.Has<M>();
  }

  // A connected client that said hello in `version`'s lobby and got its first room list.
  ProtocolClient& Connect(const std::string& version = "0.111") {
    clients_.push_back(std::make_unique<ProtocolClient>());
    ProtocolClient& c = *clients_.back();
    EXPECT_EQ(c.conn.Open("127.0.0.1", port()), "");
    EXPECT_TRUE(Until([&] { return c.conn.connected(); }));
    c.conn.Send(wire::Hello{version});
    Await<wire::Welcome>(c);
    c.firstList = Await<wire::RoomList>(c);
    return c;
  }
  wire::Joined Create(ProtocolClient& c, const std::string& name) {
    c.conn.Send(wire::CreateRoom{name, 5});
    return Await<wire::Joined>(c);
  }
  wire::Joined Join(ProtocolClient& c, const std::string& name) {
    c.conn.Send(wire::JoinRoom{name});
    return Await<wire::Joined>(c);
  }
  wire::Refused AwaitRefusal(ProtocolClient& c) { return Await<wire::Refused>(c); }

  std::unique_ptr<server::RoomServerThread> server_;
  std::vector<std::unique_ptr<ProtocolClient>> clients_;
};

}  // namespace dw::test
