#pragma once

// The command line of our programs: long options with or without a value,
// "--name value" or "--name=value", and a help text that lists every option
// with its default.
//
//   platform::CommandLine line("devbroker", "A loopback broker for development.");
//   line.option("trade-port", "N", "trade session port", "0 (a free port)",
//               [&](const std::string& v) { return parsePort(v, tradePort); });
//   const auto result = line.parse(argc, argv);
//   if (result.kind != platform::CommandLine::Result::kRun) return line.finish(result);
//
// "--help" (or "-h") asks for the help text. An unknown option, a missing
// value or a value the option refuses is an error that names the option.

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace platform {

class CommandLine {
 public:
  // Takes an option's value; false when the value is malformed.
  using Accept = std::function<bool(const std::string& value)>;

  struct Result {
    enum Kind { kRun, kHelp, kError };
    Kind kind = kRun;
    std::string message;            // what was wrong, for kError
    std::vector<std::string> rest;  // arguments left for another parser
  };

  CommandLine(std::string program, std::string summary);

  void option(std::string name, std::string valueName, std::string help, std::string defaultText, Accept accept);
  void flag(std::string name, std::string help, std::function<void()> set);
  // Single-dash arguments ("-platform offscreen") belong to another parser
  // (Qt's); those named here take the next argument as their value.
  void passSingleDashOptions(std::set<std::string> withValue);

  Result parse(const std::vector<std::string>& args) const;  // without the program name
  Result parse(int argc, char** argv) const;
  std::string help() const;

  // Prints the help (stdout, returns 0) or the error with a hint (stderr,
  // returns 2): the exit status of the program.
  int finish(const Result& result) const;

 private:
  struct Entry {
    std::string name;
    std::string valueName;  // empty for a flag
    std::string help;
    std::string defaultText;
    Accept accept;
    std::function<void()> set;
  };
  const Entry* find(const std::string& name) const;

  std::string program_;
  std::string summary_;
  std::vector<Entry> entries_;
  bool passSingleDash_ = false;
  std::set<std::string> singleDashWithValue_;
};

}  // namespace platform
