/*
 * Runs a small two-option command line through parse(), help() and finish(). make() builds the
 * parser with callbacks that write into a Parsed, so a test looks both at the returned result and
 * at what the callbacks stored. The table covers the outcomes of a parse with their exact
 * messages, and the later tests cover arguments handed on to someone else and the text and exit
 * status a user gets.
 */
#include "platform/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::CommandLine;
using Kind = CommandLine::Result::Kind;

struct Parsed {
  // The same number that make() gives as the option's default text, so a row without --port
  // expects 7.
  int port = 7;
  bool quiet = false;
};

// The callbacks keep a reference to p, so the Parsed must outlive the returned parser.
CommandLine make(Parsed& p) {
  CommandLine line("tool", "Does things.");
  line.option("port", "N", "where to listen", "7", [&p](const std::string& v) {
    // Returning false is what yields the "bad value" error. The digit check comes first, so "x9"
    // is refused before std::stoi could throw or p.port could change.
    if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos) return false;
    p.port = std::stoi(v);
    return true;
  });
  line.flag("quiet", "say less", [&p] { p.quiet = true; });
  return line;
}

TEST(CommandLine, ParsesOrNamesWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    Kind kind;
    const char* message;  // for errors
    int port;
    bool quiet;
  };
  const std::vector<Case> cases = {
      {{}, Kind::kRun, "", 7, false},
      {{"--port", "9", "--quiet"}, Kind::kRun, "", 9, true},
      {{"--port=10"}, Kind::kRun, "", 10, false},
      {{"--port", "9", "--help"}, Kind::kHelp, "", 9, false},
      {{"-h"}, Kind::kHelp, "", 7, false},
      {{"--nope"}, Kind::kError, "unknown option --nope", 7, false},
      {{"--port"}, Kind::kError, "option --port needs a value (N)", 7, false},
      {{"--port", "--quiet"}, Kind::kError, "option --port needs a value (N)", 7, false},
      {{"--port", "x9"}, Kind::kError, "bad value for --port: \"x9\" (N)", 7, false},
      {{"--quiet=1"}, Kind::kError, "option --quiet takes no value", 7, false},
      {{"loose"}, Kind::kError, "unexpected argument \"loose\"", 7, false},
      {{"-platform", "offscreen"}, Kind::kError, "unexpected argument \"-platform\"", 7, false},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    Parsed p;
    const auto line = make(p);
    const auto result = line.parse(c.args);
    EXPECT_EQ(result.kind, c.kind);
    EXPECT_EQ(result.message, c.message);
    // Port and quiet are compared only for rows that run, so the values listed in help and error
    // rows are not checked.
    if (c.kind == Kind::kRun) {
      EXPECT_EQ(p.port, c.port);
      EXPECT_EQ(p.quiet, c.quiet);
    }
  }
}

TEST(CommandLine, SingleDashOptionsPassThroughWithTheirValues) {
  Parsed p;
  auto line = make(p);
  // Names the single-dash options that take a value: "-platform" carries "offscreen" along with
  // it, while the unlisted "-reverse" goes alone.
  line.passSingleDashOptions({"platform"});
  const auto result = line.parse({"-platform", "offscreen", "--quiet", "-reverse", "--port", "3"});
  ASSERT_EQ(result.kind, Kind::kRun) << result.message;
  EXPECT_EQ(result.rest, (std::vector<std::string>{"-platform", "offscreen", "-reverse"}));
  EXPECT_TRUE(p.quiet);
  EXPECT_EQ(p.port, 3);
}

TEST(CommandLine, HelpListsEveryOptionWithItsDefaultAndFinishGivesTheExitStatus) {
  Parsed p;
  const auto line = make(p);
  const std::string help = line.help();
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(help.rfind("usage: tool [options]\nDoes things.\n", 0), 0u) << help;
  EXPECT_NE(help.find("  --port N  where to listen (default: 7)\n"), std::string::npos) << help;
  // Descriptions line up: "--port N" takes 8 characters and 2 spaces, "--quiet" 7 and 3, "--help"
  // 6 and 4.
  EXPECT_NE(help.find("  --quiet   say less\n"), std::string::npos) << help;
  EXPECT_NE(help.find("  --help    print this text and exit\n"), std::string::npos) << help;

  testing::internal::CaptureStdout();
  EXPECT_EQ(line.finish(line.parse({"--help"})), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), help);
  testing::internal::CaptureStderr();
  // Errors go to stderr with status 2, and help goes to stdout with status 0.
  EXPECT_EQ(line.finish(line.parse({"--nope"})), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "tool: unknown option --nope\nTry 'tool --help'.\n");
}

}  // namespace
