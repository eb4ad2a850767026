#pragma once

// A program run by a test: its output captured, its end waited for with a
// bound. Started with posix_spawn, so it is safe from a process with threads.
//
//   testsupport::ChildProcess broker({program, "--help"});
//   const auto end = broker.wait(std::chrono::seconds(30));
//   EXPECT_EQ(end.exitCode, 0);

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

class ChildProcess {
 public:
  struct End {
    bool exited = false;    // ended by exit() (exitCode) rather than a signal
    int exitCode = -1;
    int signal = 0;         // the signal that ended it
    bool timedOut = false;  // still running at the bound: killed
    std::string out;
    std::string err;
  };
  using Output = std::function<bool(const std::string& out, const std::string& err)>;

  // `env` entries replace or add to the test's environment; an empty `cwd`
  // keeps the test's working folder.
  explicit ChildProcess(std::vector<std::string> argv, std::map<std::string, std::string> env = {},
                        std::filesystem::path cwd = {});
  ~ChildProcess();  // kills a child still running
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // Reads output until `seen` holds, the child closes its output or the
  // bound passes; returns whether `seen` holds.
  bool waitForOutput(const Output& seen, std::chrono::milliseconds bound);
  void sendSignal(int signal);
  // Collects the rest of the output and the exit status; a child still
  // running at the bound is killed.
  End wait(std::chrono::milliseconds bound);

 private:
  bool readSome(std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string outText_;
  std::string errText_;
};

}  // namespace testsupport
