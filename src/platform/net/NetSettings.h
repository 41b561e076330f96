#pragma once
// The "net" section of the settings: where the room service is and how the connection runs.
#include <string>

namespace dw {

struct NetSettings {
  std::string address;      // host name or IP of the room service; empty: start one in this process
  int port = 7777;          // UDP port of a service at `address`
  float streamRate = 20;    // Hz, view stream messages per second
  int timeoutMs = 1500;     // ms, a silent connection is given up after this long
  float retryMinSeconds = 1;  // s, first wait after a failed connect; doubles each failure
  float retryMaxSeconds = 8;  // s, longest wait between connects

  static void Reflect(auto& t) {
    t.field("address", &NetSettings::address)
        .field("port", &NetSettings::port)
        .field("streamRate", &NetSettings::streamRate)
        .field("timeoutMs", &NetSettings::timeoutMs)
        .field("retryMinSeconds", &NetSettings::retryMinSeconds)
        .field("retryMaxSeconds", &NetSettings::retryMaxSeconds);
  }
  static void Check(auto& c) {
    c.require("port", &NetSettings::port, [](int p) { return p >= 1 && p <= 65535; }, "a port from 1 to 65535")
        .require("streamRate", &NetSettings::streamRate, [](float r) { return r >= 1 && r <= 60; }, "messages per second from 1 to 60")
        .require("timeoutMs", &NetSettings::timeoutMs, [](int t) { return t >= 200 && t <= 60000; }, "milliseconds from 200 to 60000")
        .require("retryMinSeconds", &NetSettings::retryMinSeconds, [](float s) { return s >= 0.1f && s <= 60; }, "seconds from 0.1 to 60")
        .require("retryMaxSeconds", &NetSettings::retryMaxSeconds, [](float s) { return s >= 0.1f && s <= 600; }, "seconds from 0.1 to 600");
  }
};

}  // namespace dw
