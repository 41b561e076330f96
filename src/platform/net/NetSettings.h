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
};

}  // namespace dw
