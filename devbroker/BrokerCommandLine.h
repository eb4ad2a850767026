#pragma once

// The broker's command line:
//   devbroker [--host 127.0.0.1] [--trade-port N] [--quote-port N] [--short-port N]
//             [--http-port N] [--accounts FILE] [--universe FILE] [--push-ms N]
//             [--always-open]
// A port of 0 picks a free one. Without --accounts or --universe the default
// files are looked up next to the program (BrokerDataFiles.h).

#include "platform/CommandLine.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace devbroker {

struct BrokerSettings {
  std::string host = "127.0.0.1";
  uint16_t tradePort = 0;
  uint16_t quotePort = 0;
  uint16_t shortPort = 0;
  uint16_t httpPort = 0;
  std::optional<std::filesystem::path> accountsFile;  // given on the command line
  std::optional<std::filesystem::path> universeFile;
  uint32_t pushMilliseconds = 1000;
  bool alwaysOpen = false;  // the market trades around the clock, its calendar aside
};

class BrokerCommandLine {
 public:
  BrokerCommandLine();
  // The options write into this object's settings.
  BrokerCommandLine(const BrokerCommandLine&) = delete;
  BrokerCommandLine& operator=(const BrokerCommandLine&) = delete;
  platform::CommandLine::Result parse(const std::vector<std::string>& args) { return line_.parse(args); }
  platform::CommandLine::Result parse(int argc, char** argv) { return line_.parse(argc, argv); }
  const BrokerSettings& settings() const { return settings_; }
  const platform::CommandLine& line() const { return line_; }

 private:
  BrokerSettings settings_;
  platform::CommandLine line_;
};

// "0" to "65535" in decimal digits only.
bool parsePort(const std::string& text, uint16_t& out);

// The longest push interval: an hour.
inline constexpr uint32_t kMaxPushMilliseconds = 3'600'000;
// "1" to kMaxPushMilliseconds in decimal digits only.
bool parseMilliseconds(const std::string& text, uint32_t& out);

}  // namespace devbroker
