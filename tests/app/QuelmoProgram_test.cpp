// The quelmo program as a user runs it: its options and its help, and its
// quit while the engine's first refresh is under way.

#include "app/ProgramOptions.h"
#include "devbroker/DevBrokerServer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

using testsupport::ChildProcess;
// Upper limit on each wait for the program, so a hang fails the test instead of stalling the run.
// A normal run returns as soon as the awaited event comes.
constexpr auto kBound = std::chrono::seconds(60);

// The offscreen platform lets Qt start without a display, and the data folder comes from the test
// support rather than the user's own. Copies meant to share a folder must be given the map of a
// single call.
std::map<std::string, std::string> headless() {
  return {{"QT_QPA_PLATFORM", "offscreen"}, {"QUELMO_HOME", testsupport::freshFolder("program-home").string()}};
}

// The program's path goes in front of the options as the first argument. The start is checked with
// EXPECT because ASSERT needs a function returning void.
ChildProcess::End run(std::vector<std::string> args) {
  args.insert(args.begin(), QUELMO_PROGRAM);
  ChildProcess program(std::move(args), headless());
  EXPECT_TRUE(program.started());
  return program.wait(kBound);
}

TEST(QuelmoProgram, HelpListsEveryOptionWithItsDefaultAndExitsZero) {
  const auto end = run({"--help"});
  EXPECT_EQ(end.exitCode, 0);
  EXPECT_NE(end.out.find("--small"), std::string::npos) << end.out;
  EXPECT_NE(end.out.find("--zoom Z"), std::string::npos) << end.out;
  EXPECT_NE(end.out.find("(default: 1)"), std::string::npos) << end.out;
  EXPECT_NE(end.out.find("--help"), std::string::npos) << end.out;
}

TEST(QuelmoProgram, UnknownOrMalformedOptionsAreNamedAndExitTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* named;
  };
  // In order: an unknown option, a missing value, a value that is no number, two numbers outside
  // the accepted range, a value given to a switch, and a positional argument.
  for (const auto& c : std::vector<Case>{{{"--bogus"}, "--bogus"},
                                         {{"--zoom"}, "--zoom"},
                                         {{"--zoom", "abc"}, "--zoom"},
                                         {{"--zoom", "0"}, "--zoom"},
                                         {{"--zoom=9"}, "--zoom"},
                                         {{"--small=yes"}, "--small"},
                                         {{"stray"}, "stray"}}) {
    SCOPED_TRACE(c.named);
    const auto end = run(c.args);
    EXPECT_EQ(end.exitCode, 2);
    // The complaint must be on the error stream, name the offending argument and point to the
    // help.
    EXPECT_NE(end.err.find(c.named), std::string::npos) << end.err;
    EXPECT_NE(end.err.find("--help"), std::string::npos) << end.err;
  }
}

TEST(ProgramOptions, ValuesLandInTheSettingsAndQtOptionsPassThrough) {
  quelmo::ProgramOptions options;
  const auto result = options.parse({"-platform", "offscreen", "--small", "--zoom=2.5", "-reverse"});
  ASSERT_EQ(result.kind, platform::CommandLine::Result::kRun) << result.message;
  EXPECT_EQ(options.settings().screenHeight, 480);
  EXPECT_EQ(options.settings().zoom, 2.5);
  // What the parser does not own comes back in its original order, including the value after
  // "-platform". Single-dash options pass through here, while the unknown "--bogus" above ends
  // with exit code 2.
  EXPECT_EQ(result.rest, (std::vector<std::string>{"-platform", "offscreen", "-reverse"}));

  quelmo::ProgramOptions defaults;
  ASSERT_EQ(defaults.parse(std::vector<std::string>{}).kind, platform::CommandLine::Result::kRun);
  EXPECT_EQ(defaults.settings().screenHeight, 568);
  EXPECT_EQ(defaults.settings().zoom, 1);
}

// The engine's first act at launch is a short data refresh; a broker that
// never answers it keeps it under way while the user quits (SIGTERM ends the
// event loop as closing the window does).
TEST(QuelmoProgram, QuitsCleanlyDuringARefresh) {
  // The request hook captures these three by reference, so they are declared before the broker and
  // destroyed after it.
  std::mutex mutex;
  std::condition_variable asked;
  bool refreshing = false;
  devbroker::DevBrokerOptions options;
  options.enableHttp = false;
  devbroker::DevBrokerServer broker(std::move(options));
  broker.setRequestHook([&](devbroker::FrameConnection&, const devbroker::Frame& frame) {
    // Only command 6020 marks the refresh as started, but the hook returns true for every command,
    // so none is answered.
    if (frame.head.command == 6020) {
      std::lock_guard lock(mutex);
      refreshing = true;
      asked.notify_all();
    }
    return true;  // no answer: the refresh waits
  });
  ASSERT_TRUE(broker.start());
  const auto config = testsupport::freshFolder("program-config") / "servers.json";
  const auto closed = std::to_string(testsupport::closedDefaultPort());
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the program starts and reads it. Only the short data port leads to the broker; login
  // and web share the closed port.
  std::ofstream(config) << R"({"loginPort": )" << closed << R"(, "shortDataPort": )"
                        << broker.port(devbroker::PortKind::kShort)
                        << R"(, "production": {"loginServers": ["127.0.0.1"], "shortDataServer": "127.0.0.1"},)"
                        << R"( "webHost": "http://127.0.0.1:)" << closed << R"("})";
  auto env = headless();
  env["QUELMO_CONFIG"] = config.string();

  ChildProcess program({QUELMO_PROGRAM}, env);
  ASSERT_TRUE(program.started());
  {
    // The predicate covers a request that arrived before this wait began. The block releases the
    // mutex before the quit, so the hook can take it again if the command is repeated.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(asked.wait_for(lock, kBound, [&] { return refreshing; })) << "the refresh never started";
  }
  program.sendSignal(SIGTERM);
  const auto end = program.wait(kBound);
  // Stopped only after the program has ended or timed out, so the refresh stays pending during the
  // quit instead of failing on a lost connection.
  broker.stop();
  EXPECT_FALSE(end.timedOut);
  EXPECT_TRUE(end.exited) << "signal " << end.signal;
  EXPECT_EQ(end.exitCode, 0) << end.err;
  // Searched for separately because an undefined-behaviour report ("runtime error") need not
  // change the exit code.
  EXPECT_EQ(end.err.find("Sanitizer"), std::string::npos) << end.err;
  EXPECT_EQ(end.err.find("runtime error"), std::string::npos) << end.err;
}

// One copy per data folder: a second copy started on the folder of a running
// one says so and exits with 3 before it touches a file. (A copy that dies
// leaves its lock behind for the next one: the platform's lock test.)
TEST(QuelmoProgram, ASecondCopyOnTheSameDataFolderSaysSoAndExits) {
  // Both copies get this one map and so the same data folder, which is what makes them collide.
  const auto env = headless();
  const std::filesystem::path lock = std::filesystem::path(env.at("QUELMO_HOME")) / "quelmo.lock";
  ChildProcess first({QUELMO_PROGRAM}, env);
  ASSERT_TRUE(first.started());
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  // Gives the first word of the lock file, or an empty string while the file is missing or still
  // empty.
  auto holder = [&] {
    std::ifstream in(lock);
    std::string pid;
    in >> pid;
    return pid;
  };
  while (holder().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string pid = holder();
  ASSERT_FALSE(pid.empty()) << "the first copy holds the folder";

  ChildProcess second({QUELMO_PROGRAM}, env);
  const auto end = second.wait(kBound);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.exitCode, 3);
  EXPECT_NE(end.err.find("Quelmo 已在运行"), std::string::npos) << end.err;
  EXPECT_NE(end.err.find("进程 " + pid), std::string::npos) << end.err;
  EXPECT_NE(end.err.find(env.at("QUELMO_HOME")), std::string::npos) << end.err;
  // The lock file still names the first copy, so the refused one did not overwrite it.
  EXPECT_EQ(holder(), pid);

  // The first copy must still quit normally after the second was turned away.
  first.sendSignal(SIGTERM);
  const auto firstEnd = first.wait(kBound);
  EXPECT_EQ(firstEnd.exitCode, 0) << firstEnd.err;
}

}  // namespace
