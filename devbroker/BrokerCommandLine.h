#pragma once

// The broker's command line:
//   devbroker [--host 127.0.0.1] [--trade-port N] [--quote-port N] [--short-port N]
//             [--http-port N] [--accounts FILE] [--universe FILE] [--push-ms N]
//             [--always-open] [--partial-fills] [--state FILE] [--fresh] [--clock TIME]
// A port of 0 picks a free one. Without --accounts or --universe the default
// files are looked up next to the program (BrokerDataFiles.h); without
// --state the paper accounts are kept in "devbroker-state.db" next to it.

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
  // The paper accounts fill orders in parts.
  bool partialFills = false;
  // Given on the command line.
  std::optional<std::filesystem::path> stateFile;
  // Forget the state, start from the fixtures.
  bool fresh = false;
  // Unix seconds the broker's clock starts at.
  std::optional<int64_t> clockStart;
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
// "YYYY-MM-DDTHH:MM" or "YYYY-MM-DDTHH:MM:SS", Hong Kong time, from 2004 to
// 2100: Unix seconds.
bool parseHongKongTime(const std::string& text, int64_t& out);

// The state file next to the program.
inline constexpr const char* kDefaultStateFile = "devbroker-state.db";

}  // namespace devbroker
