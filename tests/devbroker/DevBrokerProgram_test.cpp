// The devbroker program as a user runs it: its options, its help, the files
// it reads and where it finds them.

#include "devbroker/BrokerCommandLine.h"
#include "devbroker/BrokerDataFiles.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

using testsupport::ChildProcess;
// Bounds both the wait for a child's exit and the wait for its first output line, so a broker that
// hangs fails its test instead of stopping the whole run.
constexpr auto kBound = std::chrono::seconds(60);

// Runs the program to its end with `args` behind its own path, which is put first as argv[0]. A
// failed start is reported with EXPECT because gtest's ASSERT macros return without a value and so
// can't be used in a function that returns one.
ChildProcess::End run(std::vector<std::string> args, std::filesystem::path cwd = {}) {
  args.insert(args.begin(), QUELMO_DEVBROKER_PROGRAM);
  ChildProcess broker(std::move(args), {}, std::move(cwd));
  EXPECT_TRUE(broker.started());
  return broker.wait(kBound);
}

TEST(DevBrokerProgram, HelpListsEveryOptionWithItsDefaultAndExitsZero) {
  const auto end = run({"--help"});
  EXPECT_EQ(end.exitCode, 0);
  // Each name is searched together with its placeholder, so renaming either in the help text
  // breaks this list. The first place it occurs is the one examined.
  for (const char* option :
       {"--host ADDRESS", "--trade-port N", "--quote-port N", "--short-port N", "--http-port N", "--accounts FILE",
        "--universe FILE", "--push-ms N", "--state FILE", "--clock TIME", "--help"}) {
    SCOPED_TRACE(option);
    const auto at = end.out.find(option);
    ASSERT_NE(at, std::string::npos) << end.out;
    // `--help` has no value and so no default; for it, being listed is enough.
    if (std::string(option) == "--help") continue;
    // Cuts from the option to the end of its line, so a default printed for the next option can't
    // satisfy the check. If there is no newline, `npos - at` is still longer than the text and the
    // rest is taken.
    const std::string line = end.out.substr(at, end.out.find('\n', at) - at);
    EXPECT_NE(line.find("(default: "), std::string::npos) << line;
  }
  EXPECT_NE(end.out.find("(default: 127.0.0.1)"), std::string::npos);
  EXPECT_NE(end.out.find("from 1 to 3600000 (an hour)"), std::string::npos) << "the push interval's bound";
  EXPECT_NE(end.out.find("devbroker/fixtures/accounts.json"), std::string::npos);
  EXPECT_TRUE(end.err.empty()) << end.err;
}

// Each bad command line must end with code 2, name the offending option on stderr and point to
// `--help`, without the start line ever reaching stdout.
TEST(DevBrokerProgram, UnknownOrMalformedOptionsAreNamedAndExitTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* named;
  };
  // The cases sit just past a rule where there is one: 70000 is above the largest port 65535, 0
  // and 3600001 are the neighbours of the range 1 to 3600000, and the 23-digit number doesn't fit
  // 64 bits. In `--accounts --universe x.json` the second option must not be swallowed as the
  // first one's value, so `--accounts` is the one named. The clock cases have a month 13 and a
  // space where the T belongs.
  const std::vector<Case> cases = {
      {{"--bogus"}, "--bogus"},
      {{"--trade-port"}, "--trade-port"},
      {{"--trade-port", "70000"}, "--trade-port"},
      {{"--quote-port=12x"}, "--quote-port"},
      {{"--push-ms", "0"}, "--push-ms"},
      {{"--push-ms", "3600001"}, "--push-ms"},
      {{"--push-ms", "-5"}, "--push-ms"},
      {{"--push-ms", "99999999999999999999999"}, "--push-ms"},
      {{"--accounts", "--universe", "x.json"}, "--accounts"},
      {{"--clock", "2026-13-01T08:00"}, "--clock"},
      {{"--clock", "2026-12-16 08:00"}, "--clock"},
      {{"stray"}, "stray"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    const auto end = run(c.args);
    EXPECT_EQ(end.exitCode, 2);
    EXPECT_NE(end.err.find(c.named), std::string::npos) << end.err;
    EXPECT_NE(end.err.find("--help"), std::string::npos) << "a hint at the help";
    EXPECT_EQ(end.out.find("devbroker trade="), std::string::npos) << "it never started";
  }
}

TEST(DevBrokerProgram, ANamedFileThatCannotBeReadStopsItWithTheFileNamed) {
  const auto folder = testsupport::freshFolder("broker-files");
  const auto garbage = folder / "garbage.json";
  // The temporary stream is closed at the end of this statement, so the text is on disk before a
  // child reads it.
  std::ofstream(garbage) << "{ not json";
  const std::string missing = (folder / "missing.json").string();
  struct Case {
    const char* option;
    std::string file;
  };
  // Both options are tried with a file that doesn't exist and with one that isn't JSON. The
  // message has to hold the file's path, so a stop for some other reason, such as a port in use,
  // doesn't pass.
  for (const auto& c : std::vector<Case>{{"--accounts", missing},
                                         {"--universe", missing},
                                         {"--accounts", garbage.string()},
                                         {"--universe", garbage.string()}}) {
    SCOPED_TRACE(std::string(c.option) + " " + c.file);
    const auto end = run({c.option, c.file, "--trade-port", "0"});
    EXPECT_TRUE(end.exited);
    EXPECT_NE(end.exitCode, 0);
    EXPECT_NE(end.err.find(c.file), std::string::npos) << end.err;
    EXPECT_EQ(end.out.find("devbroker trade="), std::string::npos);
  }
}

// Started from the root folder, it still finds the copies next to itself.
TEST(DevBrokerProgram, StartedAnywhereItLoadsItsDefaultFilesAndListens) {
  for (const std::filesystem::path& cwd : {std::filesystem::path("/"), testsupport::freshFolder("elsewhere")}) {
    SCOPED_TRACE(cwd.string());
    // Its state in a folder of the test's own, never beside the shared program.
    const auto state = testsupport::freshFolder("state") / "broker.db";
    ChildProcess broker({QUELMO_DEVBROKER_PROGRAM, "--state", state.string()}, {}, cwd);
    ASSERT_TRUE(broker.started());
    // The start line goes out as one line on stdout, so the first newline tells that the broker is
    // up. A SIGTERM sent before that could meet a process that doesn't handle it yet, and the
    // default action would kill it.
    ASSERT_TRUE(broker.waitForOutput(
        [](const std::string& out, const std::string&) { return out.find('\n') != std::string::npos; }, kBound));
    broker.sendSignal(SIGTERM);
    const auto end = broker.wait(kBound);
    // A zero exit code after SIGTERM means the broker caught the signal and ended by itself.
    EXPECT_EQ(end.exitCode, 0) << end.err;
    // The port must begin with a digit from 1 to 9, so a start line that prints port 0 fails.
    EXPECT_TRUE(std::regex_search(end.out, std::regex(R"(^devbroker trade=127\.0\.0\.1:[1-9]\d* quote=)")))
        << end.out;
    // The matches hold iterators into `end.err`, not copies, so `end` must stay alive and
    // unchanged while they are read.
    std::smatch accounts, securities;
    ASSERT_TRUE(std::regex_search(end.err, accounts, std::regex(R"(devbroker: (\d+) accounts from (\S+))"))) << end.err;
    EXPECT_GT(std::stoi(accounts[1]), 0);
    // Only the file name is compared, as the folder depends on where the program found its copy.
    EXPECT_EQ(std::filesystem::path(accounts[2].str()).filename(), "accounts.json");
    ASSERT_TRUE(std::regex_search(end.err, securities, std::regex(R"(devbroker: (\d+) securities from (\S+))")))
        << end.err;
    EXPECT_GT(std::stoi(securities[1]), 0);
    EXPECT_EQ(end.err.find("every login will fail"), std::string::npos);
    EXPECT_NE(end.err.find("paper accounts kept in " + state.string()), std::string::npos) << end.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(state));
    // The state file must be readable and writable by its owner and closed to everyone else,
    // exactly mode 0600. The mask leaves out the set-id and sticky bits.
    EXPECT_EQ(std::filesystem::status(state).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
}

TEST(BrokerCommandLine, ValuesLandInTheSettings) {
  devbroker::BrokerCommandLine line;
  // Mixes the two spellings, `--name value` and `--name=value`, and takes both ends of the port
  // range, 0 and 65535. Neither JSON file is created here: parsing has only to record the paths.
  const auto result = line.parse({"--host", "127.0.0.5", "--trade-port=9600", "--quote-port", "0", "--short-port",
                                  "65535", "--http-port", "8", "--accounts", "a.json", "--universe=u.json",
                                  "--push-ms", "250"});
  ASSERT_EQ(result.kind, platform::CommandLine::Result::kRun) << result.message;
  const auto& s = line.settings();
  EXPECT_EQ(s.host, "127.0.0.5");
  EXPECT_EQ(s.tradePort, 9600);
  EXPECT_EQ(s.quotePort, 0);
  EXPECT_EQ(s.shortPort, 65535);
  EXPECT_EQ(s.httpPort, 8);
  EXPECT_EQ(s.accountsFile, std::filesystem::path("a.json"));
  EXPECT_EQ(s.universeFile, std::filesystem::path("u.json"));
  EXPECT_EQ(s.pushMilliseconds, 250);
  EXPECT_FALSE(s.alwaysOpen);

  // With no arguments the accounts file stays unset rather than holding a default path, which lets
  // the program tell a file the user named from one it has to look up.
  devbroker::BrokerCommandLine defaults;
  ASSERT_EQ(defaults.parse(std::vector<std::string>{}).kind, platform::CommandLine::Result::kRun);
  EXPECT_FALSE(defaults.settings().accountsFile);
  EXPECT_EQ(defaults.settings().pushMilliseconds, 1000);
  EXPECT_FALSE(defaults.settings().alwaysOpen);

  devbroker::BrokerCommandLine open;
  ASSERT_EQ(open.parse({"--always-open"}).kind, platform::CommandLine::Result::kRun);
  EXPECT_TRUE(open.settings().alwaysOpen);
  EXPECT_FALSE(open.settings().fresh);
  EXPECT_FALSE(open.settings().clockStart);

  devbroker::BrokerCommandLine kept;
  ASSERT_EQ(kept.parse({"--state", "s.db", "--fresh", "--clock", "2026-12-16T08:00"}).kind,
            platform::CommandLine::Result::kRun);
  EXPECT_EQ(kept.settings().stateFile, std::filesystem::path("s.db"));
  EXPECT_TRUE(kept.settings().fresh);
  // 08:00 in Hong Kong is midnight UTC.
  EXPECT_EQ(kept.settings().clockStart, int64_t{1797379200});

  // Pushes may come as seldom as once an hour; a port's bound no longer holds.
  for (const auto& [text, ms] : std::vector<std::pair<std::string, uint32_t>>{
           {"1", 1}, {"65536", 65536}, {"90000", 90000}, {"3600000", 3600000}}) {
    // A new object for each value, so nothing parsed before can carry over. 65536 is the first
    // number a 16-bit port could not hold.
    devbroker::BrokerCommandLine slow;
    ASSERT_EQ(slow.parse({"--push-ms", text}).kind, platform::CommandLine::Result::kRun) << text;
    EXPECT_EQ(slow.settings().pushMilliseconds, ms);
  }
}

TEST(BrokerDataFiles, NextToTheProgramFirstThenAboveItThenTheWorkingFolder) {
  const auto root = testsupport::freshFolder("lookup");
  const auto program = root / "build" / "devbroker";
  const auto working = root / "elsewhere";
  std::filesystem::create_directories(program);
  std::filesystem::create_directories(working);
  const std::filesystem::path relative = devbroker::kDefaultUniverseFile;
  // Writes a copy of the file below `at` and returns its full path, the value `findDataFile` is
  // expected to give.
  auto put = [&](const std::filesystem::path& at) {
    std::filesystem::create_directories((at / relative).parent_path());
    std::ofstream(at / relative) << "{}";
    return at / relative;
  };

  // Copies are added from the least preferred place to the most preferred, and none is removed in
  // between. Each new one must therefore win over all those already there: the working folder,
  // then two folders above the program, then one above, then beside it.
  EXPECT_FALSE(devbroker::findDataFile(relative, program, working));
  const auto inWorking = put(working);
  EXPECT_EQ(devbroker::findDataFile(relative, program, working), inWorking);
  const auto inSourceTree = put(root);
  EXPECT_EQ(devbroker::findDataFile(relative, program, working), inSourceTree);
  const auto inBuild = put(root / "build");
  EXPECT_EQ(devbroker::findDataFile(relative, program, working), inBuild);
  const auto besideProgram = put(program);
  EXPECT_EQ(devbroker::findDataFile(relative, program, working), besideProgram);

  // Three folders above the program at most.
  const auto deep = root / "a" / "b" / "c" / "d";
  std::filesystem::create_directories(deep);
  // The working folder's copy would otherwise answer the next lookup and hide the limit on
  // climbing.
  std::filesystem::remove(inWorking);
  EXPECT_FALSE(devbroker::findDataFile(relative, deep, working)) << "the root copy is four folders up";
  // From `c` the climb goes b, a, root, which makes the root copy the third folder up and still in
  // reach.
  EXPECT_EQ(devbroker::findDataFile(relative, deep.parent_path(), working), inSourceTree);
}

}  // namespace
