#pragma once

// The command line of the quelmo program:
//   quelmo            the 568-point screen
//   quelmo --small    the 480-point screen
//   quelmo --zoom 2   two desktop pixels a point
//   quelmo --screen JWIPOSSubscribeController
//                     one registered screen alone, instead of the launch
//   quelmo --snapshot shot.png
//                     the window's picture two seconds after the start, then quit
// Qt's own single-dash options ("-platform offscreen", "-style fusion") pass
// through to QApplication.

#include "platform/CommandLine.h"

#include <string>
#include <vector>

namespace quelmo {

struct ProgramSettings {
  double screenHeight = 568;  // points
  double zoom = 1;            // desktop pixels a point, above 0 and at most 8
  std::string screen;         // a registered screen shown alone; empty: launch
  std::string snapshot;       // where the picture goes; empty: none
};

class ProgramOptions {
 public:
  ProgramOptions();
  ProgramOptions(const ProgramOptions&) = delete;
  ProgramOptions& operator=(const ProgramOptions&) = delete;

  platform::CommandLine::Result parse(const std::vector<std::string>& args) { return line_.parse(args); }
  platform::CommandLine::Result parse(int argc, char** argv) { return line_.parse(argc, argv); }
  const ProgramSettings& settings() const { return settings_; }
  const platform::CommandLine& line() const { return line_; }

 private:
  ProgramSettings settings_;
  platform::CommandLine line_;
};

}  // namespace quelmo
