#include "devbroker/BrokerCommandLine.h"

#include "devbroker/BrokerDataFiles.h"

namespace devbroker {

bool parsePort(const std::string& text, uint16_t& out) {
  if (text.empty() || text.size() > 5) return false;
  unsigned long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  if (value > 65535) return false;
  out = static_cast<uint16_t>(value);
  return true;
}

bool parseMilliseconds(const std::string& text, uint32_t& out) {
  // Decimal digits only; the count stops as soon as it passes the bound.
  if (text.empty()) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > kMaxPushMilliseconds) return false;
  }
  if (value == 0) return false;
  out = static_cast<uint32_t>(value);
  return true;
}

BrokerCommandLine::BrokerCommandLine()
    : line_("devbroker",
            "The development broker: trade, quote and short data servers and the HTTP API on loopback,\n"
            "with paper accounts and a synthetic market. It prints one line \"devbroker trade=H:P quote=H:P\n"
            "short=H:P http=H:P\" once it listens, and stops on SIGINT or SIGTERM.") {
  auto port = [](uint16_t& target) { return [&target](const std::string& v) { return parsePort(v, target); }; };
  line_.option("host", "ADDRESS", "loopback address to listen on", settings_.host, [this](const std::string& v) {
    if (v.empty()) return false;
    settings_.host = v;
    return true;
  });
  line_.option("trade-port", "N", "trade session port", "0, a free port", port(settings_.tradePort));
  line_.option("quote-port", "N", "quote session port", "0, a free port", port(settings_.quotePort));
  line_.option("short-port", "N", "short data port (also on 127.0.0.2, the test environment)", "0, a free port",
               port(settings_.shortPort));
  line_.option("http-port", "N", "HTTP API port", "0, a free port", port(settings_.httpPort));
  line_.option("accounts", "FILE", "paper accounts (JSON)",
               std::string(kDefaultAccountsFile) + " next to the program, else in the working folder",
               [this](const std::string& v) {
                 if (v.empty()) return false;
                 settings_.accountsFile = v;
                 return true;
               });
  line_.option("universe", "FILE", "securities of the synthetic market (JSON)",
               std::string(kDefaultUniverseFile) + " next to the program, else in the working folder",
               [this](const std::string& v) {
                 if (v.empty()) return false;
                 settings_.universeFile = v;
                 return true;
               });
  line_.option("push-ms", "N", "milliseconds between market pushes, from 1 to 3600000 (an hour)", "1000",
               [this](const std::string& v) { return parseMilliseconds(v, settings_.pushMilliseconds); });
  line_.flag("always-open", "the market trades around the clock, its calendar aside (for measurements at any hour)",
             [this] { settings_.alwaysOpen = true; });
}

}  // namespace devbroker
