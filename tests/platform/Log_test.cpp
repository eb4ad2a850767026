/*
 * Drives the logging facility through its real macros, and its file and console sinks directly. In
 * the macro cases a record passes the level mask of its source file and then reaches the record
 * hooks and the current log file, where Captured or readFile picks it up. Levels, hooks and the
 * installed logger belong to the process, so guard objects undo level and hook changes, and a
 * logger whose clock lives in a case is replaced before that case ends. The sink cases hand over
 * spdlog messages with chosen times, so rolling, pruning and retrying are tested without waiting.
 */
#include "platform/Log.h"

#include <gtest/gtest.h>
#include <spdlog/details/log_msg.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/LogSinks.h"
#include "platform/RollingFileSink.h"
#include "tests/support/TestHome.h"

namespace {

using platform::log::Record;
using namespace std::chrono_literals;

// Collects the records the facility writes while it lives; what an earlier
// case wrote is delivered first, so it is not taken for this one's.
class Captured {
 public:
  Captured() {
    platform::log::flush();
    // The hook holds this object's address, so a Captured has to stay where it was built; its
    // mutex member already rules out copying and moving.
    id_ = platform::log::addRecordHook([this](const Record& r) {
      std::lock_guard lock(mutex_);
      records_.push_back(r);
    });
  }
  // The hook goes before the members are destroyed, since it writes to both mutex_ and records_.
  ~Captured() { platform::log::removeRecordHook(id_); }

  // Returns a copy made under the lock, so a caller can walk the records while the hook is still
  // adding to them.
  std::vector<Record> records() {
    std::lock_guard lock(mutex_);
    return records_;
  }
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    // records() takes the lock itself. Locking mutex_ here as well would deadlock, as std::mutex
    // is not recursive.
    for (const auto& r : records()) out.push_back(r.message);
    return out;
  }

 private:
  int id_ = 0;
  std::mutex mutex_;
  std::vector<Record> records_;
};

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Defined at the end of this file under other file names (see #line there).
void logFromChartData();
void logFromQuoteHandler();

// The levels are the process's: the default and the files a case gives a
// level of its own are put back as they were when it ends.
class LevelsRestored {
 public:
  // Reads the default level at construction, so it must be declared before the case changes any
  // level.
  explicit LevelsRestored(std::vector<std::string> files)
      : defaultMask_(platform::log::defaultLevel()), files_(std::move(files)) {}
  ~LevelsRestored() {
    // A listed file is left with no level of its own and follows the default, whatever it was
    // given during the case.
    for (const auto& file : files_) platform::log::clearFileLevel(file);
    platform::log::setDefaultLevel(defaultMask_);
  }
  LevelsRestored(const LevelsRestored&) = delete;
  LevelsRestored& operator=(const LevelsRestored&) = delete;

 private:
  int defaultMask_;
  std::vector<std::string> files_;
};

TEST(Log, PerFileLevelLetsVerboseThroughForThatFileOnly) {
  // One name is given without an extension and one with it; the case sets levels under both forms.
  LevelsRestored restored({"JQChartData", "JQQuoteHandler.cpp"});
  platform::log::setDefaultLevel(platform::log::kLevelInfo);
  {
    Captured captured;
    logFromChartData();
    logFromQuoteHandler();
    platform::log::flush();
    // The info level lets errors, warnings and info through, so the fourth call of both functions
    // is filtered out.
    EXPECT_EQ(captured.messages(),
              (std::vector<std::string>{"chart error", "chart warning", "chart info", "quote error",
                                        "quote warning", "quote info"}));
  }
  // Mask 19 is errors, warnings and verbose: info is now off for that file.
  platform::log::setFileLevel("JQChartData", 19);
  {
    Captured captured;
    logFromChartData();
    logFromQuoteHandler();
    platform::log::flush();
    // The mask is a set of flags, not a threshold: 19 is 16 + 2 + 1, so verbose passes while the
    // less detailed info does not. The quote file still follows the default.
    EXPECT_EQ(captured.messages(),
              (std::vector<std::string>{"chart error", "chart warning", "chart verbose", "quote error",
                                        "quote warning", "quote info"}));
  }
  // A base name matches too, and a default change reaches files without a level.
  platform::log::setFileLevel("JQQuoteHandler.cpp", platform::log::kLevelError);
  // The quote file now has a level of its own, so opening the default to verbose reaches this test
  // file but not that one.
  platform::log::setDefaultLevel(platform::log::kLevelVerbose);
  {
    Captured captured;
    logFromQuoteHandler();
    LOG_VERBOSE("test file verbose");
    platform::log::flush();
    EXPECT_EQ(captured.messages(), (std::vector<std::string>{"quote error", "test file verbose"}));
  }
  platform::log::setDefaultLevel(platform::log::kLevelInfo);
  // Folder and extension are ignored in the match: a .mm path finds the level set for the bare
  // name.
  EXPECT_EQ(platform::log::levelForFile("/a/b/JQChartData.mm"), 19);
  // The whole base name has to match. This one merely begins with JQChartData, so it gets the
  // default and not 19.
  EXPECT_EQ(platform::log::levelForFile("JQChartDataFetchingController.cpp"), platform::log::kLevelInfo);

  // Without its own level a file follows the default again.
  platform::log::clearFileLevel("JQChartData");
  platform::log::setDefaultLevel(platform::log::kLevelWarning);
  EXPECT_EQ(platform::log::levelForFile("/a/b/JQChartData.cpp"), platform::log::kLevelWarning);
  EXPECT_EQ(platform::log::levelForFile("JQQuoteHandler.cpp"), platform::log::kLevelError);
}

TEST(Log, RecordsCarryFileFunctionLineAndFlag) {
  Captured captured;
  logFromChartData();
  platform::log::flush();
  const auto records = captured.records();
  // Stops the case here when records are missing, because the indexing below would run past the
  // end.
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records[0].file, "engine/chart/JQChartData.cpp");
  EXPECT_EQ(records[0].function, std::string("logFromChartData"));
  EXPECT_EQ(records[0].line, 1001);
  EXPECT_EQ(records[0].flag, platform::log::kError);
  EXPECT_EQ(records[1].line, 1002);
  EXPECT_EQ(records[1].flag, platform::log::kWarning);
}

TEST(Log, ErrorIsWrittenAndFlushedBeforeWriteReturnsAfterEarlierWarnings) {
  const auto folder = testsupport::freshFolder("logs");
  platform::log::LoggerOptions options;
  options.console = false;
  options.folder = folder;
  platform::log::initLogger(options);
  // Built after initLogger, and its constructor flushes, so the count below starts from nothing.
  Captured captured;

  for (int i = 0; i < 50; ++i) LOG_WARN("warning {}", i);
  LOG_ERROR("the error {}", 7);
  // No flush(): the error, and everything before it, must already be out.
  const auto messages = captured.messages();
  // 50 warnings and one error. The warnings may still have been waiting when the error was logged;
  // the error has to bring them out first.
  ASSERT_EQ(messages.size(), 51u);
  EXPECT_EQ(messages.front(), "warning 0");
  EXPECT_EQ(messages.back(), "the error 7");

  const auto file = platform::log::currentLogFile();
  ASSERT_EQ(file.parent_path(), folder);
  // Reads the file from disk with the logger still running, so this also shows that the file was
  // flushed and not just that the hook was called.
  const std::string text = readFile(file);
  EXPECT_NE(text.find("warning 49"), std::string::npos);
  const auto errorAt = text.find("the error 7");
  // Has to be fatal: npos is the largest size_t, so the order check below would pass if the error
  // were not there at all.
  ASSERT_NE(errorAt, std::string::npos);
  EXPECT_LT(text.find("warning 49"), errorAt);
  // The line carries level word, file and line of the call site.
  EXPECT_NE(text.find("ERROR Log_test.cpp:"), std::string::npos);
}

TEST(Log, RecordTimesComeFromTheInjectedClockAndRollTheFile) {
  const auto folder = testsupport::freshFolder("logs");
  auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
  std::mutex nowMutex;
  platform::log::LoggerOptions options;
  options.console = false;
  options.folder = folder;
  // The clock refers to locals of this case, so the logger must be replaced before they go out of
  // scope. Keep the checks here as EXPECT: a failing ASSERT would return early and leave the
  // logger with a dangling clock. The lock is there because the logger may ask for the time on
  // another thread.
  options.now = [&] {
    std::lock_guard lock(nowMutex);
    return now;
  };
  platform::log::initLogger(options);
  // Logged as an error because an error is in the file when the call returns, so the file can be
  // read without a flush.
  LOG_ERROR("first day");
  const auto first = platform::log::currentLogFile();
  {
    std::lock_guard lock(nowMutex);
    // Exactly one day on; the next record has to open a new file.
    now += 86400s;
  }
  LOG_ERROR("second day");
  const auto second = platform::log::currentLogFile();
  EXPECT_NE(first, second);
  EXPECT_NE(readFile(first).find("first day"), std::string::npos);
  EXPECT_EQ(readFile(first).find("second day"), std::string::npos);
  EXPECT_NE(readFile(second).find("second day"), std::string::npos);

  // Back to the plain logger, so later tests do not use this clock.
  platform::log::LoggerOptions plain;
  plain.console = false;
  plain.folder = testsupport::freshFolder("logs");
  platform::log::initLogger(plain);
}

TEST(RollingFileSink, RollsEveryPeriodAndKeepsTheNewestFiles) {
  const auto folder = testsupport::freshFolder("rolling");
  const auto start = std::chrono::system_clock::time_point(std::chrono::seconds(1600000000));
  // Rolls after 86400 seconds, keeps 7 files and takes start as the time of its opening.
  platform::log::RollingFileSink sink(folder, 86400s, 7, start);
  sink.set_formatter(platform::log::makeRecordFormatter());
  auto logAt = [&](std::chrono::system_clock::time_point t, const std::string& text) {
    // The message only views the text and does not own it, so it is logged and flushed while the
    // caller's string is alive.
    spdlog::details::log_msg msg(t, spdlog::source_loc{}, "", spdlog::level::warn, text);
    sink.log(msg);
    sink.flush();
  };

  const auto firstFile = sink.currentFile();
  // The name carries the creation time in UTC: 1600000000 is 2020-09-13 12:26:40.
  EXPECT_EQ(firstFile.filename(), "quelmo-20200913-122640.log");
  // One second short of the period stays in the same file; the next call, at exactly 86400
  // seconds, rolls.
  logAt(start + 86399s, "still day one");
  EXPECT_EQ(sink.currentFile(), firstFile);
  logAt(start + 86400s, "day two");
  EXPECT_NE(sink.currentFile(), firstFile);

  // Days 2 to 11 write "day 3" to "day 12", each into a file of its own. With the first two that
  // makes 12 files, of which the newest 7 remain: "day 6" to "day 12".
  for (int day = 2; day < 12; ++day) logAt(start + day * 86400s, "day " + std::to_string(day + 1));
  const auto files = platform::log::RollingFileSink::logFiles(folder);
  ASSERT_EQ(files.size(), 7u);
  // logFiles lists the oldest first, so the file in use is the last one.
  EXPECT_EQ(files.back(), sink.currentFile());
  EXPECT_NE(readFile(files.back()).find("day 12"), std::string::npos);
  EXPECT_NE(readFile(files.front()).find("day 6"), std::string::npos);
}

TEST(RollingFileSink, ARestartContinuesAYoungFileAndLeavesForeignFilesAlone) {
  const auto folder = testsupport::freshFolder("rolling");
  // The temporary stream closes at the end of the statement, so the file is complete before a sink
  // looks at the folder.
  std::ofstream(folder / "notes.txt") << "keep me";
  const auto start = std::chrono::system_clock::time_point(std::chrono::seconds(1600000000));
  std::filesystem::path first;
  {
    // Just one file may be kept. The scopes end each sink before the next one opens the folder, as
    // a restart would.
    platform::log::RollingFileSink sink(folder, 86400s, 1, start);
    first = sink.currentFile();
  }
  {
    // An hour later the existing file is younger than the period, so it is taken up again instead
    // of a new one being started.
    platform::log::RollingFileSink sink(folder, 86400s, 1, start + 3600s);
    EXPECT_EQ(sink.currentFile(), first);
  }
  {
    // Now the file is a full period old: a new one is opened, and the limit of one removes the
    // old.
    platform::log::RollingFileSink sink(folder, 86400s, 1, start + 86400s);
    EXPECT_NE(sink.currentFile(), first);
    EXPECT_FALSE(std::filesystem::exists(first));
  }
  EXPECT_TRUE(std::filesystem::exists(folder / "notes.txt"));
  // A name has to fit the pattern in full: a letter among the digits, or anything after .log,
  // gives no creation time. Such a file is not taken for one of the sink's own.
  EXPECT_FALSE(platform::log::RollingFileSink::creationTimeOf("quelmo-2020a913-122640.log"));
  EXPECT_FALSE(platform::log::RollingFileSink::creationTimeOf("quelmo-20200913-122640.log.bak"));
}

TEST(RollingFileSink, AnUnopenableFolderDropsRecordsUntilItCanOpenAgain) {
  const auto base = testsupport::freshFolder("rolling");
  const auto folder = base / "logs";
  // A regular file takes the folder's path, so the folder cannot be created and the constructor
  // opens nothing.
  std::ofstream(folder) << "a file where the folder should be";
  const auto start = std::chrono::system_clock::time_point(std::chrono::seconds(1600000000));
  platform::log::RollingFileSink sink(folder, 86400s, 7, start);
  sink.set_formatter(platform::log::makeRecordFormatter());
  auto logAt = [&](std::chrono::system_clock::time_point t, const std::string& text) {
    spdlog::details::log_msg msg(t, spdlog::source_loc{}, "", spdlog::level::err, text);
    sink.log(msg);
    sink.flush();
  };
  EXPECT_TRUE(sink.currentFile().empty());
  logAt(start + 1s, "dropped");
  std::filesystem::remove(folder);
  logAt(start + 30s, "still dropped: retried only after a minute");
  EXPECT_TRUE(sink.currentFile().empty());
  // 61 seconds after the start and 60 after the first dropped record, so the minute is over
  // whichever of them it is counted from.
  logAt(start + 61s, "written");
  ASSERT_FALSE(sink.currentFile().empty());
  const std::string text = readFile(sink.currentFile());
  EXPECT_NE(text.find("written"), std::string::npos);
  // Both lost messages contain this word, so one search covers the two.
  EXPECT_EQ(text.find("dropped"), std::string::npos);
}

TEST(ConsoleSink, ColoursErrorsWarningsAndVerboseRecords) {
  FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  // Colour is forced on because a temporary file is not a terminal and would not get it by
  // detection.
  auto sink = platform::log::makeConsoleSink(out, spdlog::color_mode::always);
  struct Case {
    int flag;
    std::string_view colour;  // empty: no colour
  };
  const Case cases[] = {{platform::log::kError, platform::log::kErrorColour},
                        {platform::log::kWarning, platform::log::kWarningColour},
                        {platform::log::kInfo, ""},
                        {platform::log::kVerbose, "\033[38;2;218;144;84m"}};
  for (const auto& c : cases) {
    spdlog::details::log_msg msg(spdlog::source_loc{"x/JQThing.cpp", 12, "fn"}, "",
                                 platform::log::levelForFlag(c.flag), "text");
    sink->log(msg);
  }
  // Flush before rewinding, so that buffered lines are in the file when it is read from the start.
  sink->flush();
  std::rewind(out);
  std::string text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, out)) text += buffer;
  std::fclose(out);

  std::istringstream lines(text);
  std::string line;
  // The lines come back in the order of the cases, one line for each, so the two are walked
  // together.
  for (const auto& c : cases) {
    ASSERT_TRUE(std::getline(lines, line));
    SCOPED_TRACE(c.flag);
    if (c.colour.empty()) {
      // The codes looked for begin with ESC[3, as foreground colours do; an info line must hold
      // none anywhere.
      EXPECT_EQ(line.find("\033[3"), std::string::npos);
    } else {
      EXPECT_TRUE(line.starts_with(c.colour));
    }
    EXPECT_NE(line.find("JQThing.cpp:12 fn: text"), std::string::npos);
  }
  EXPECT_NE(text.find(" VERBOSE "), std::string::npos);
}

// The functions below pretend to live in other source files, so the per-file
// levels can be exercised through the real macros.
#line 1000 "engine/chart/JQChartData.cpp"
void logFromChartData() {
  LOG_ERROR("chart error");
  LOG_WARN("chart warning");
  LOG_INFO("chart info");
  LOG_VERBOSE("chart verbose");
}
#line 2000 "engine/quote/JQQuoteHandler.cpp"
// No case checks line numbers in this function, just which of its four messages get through.
void logFromQuoteHandler() {
  LOG_ERROR("quote error");
  LOG_WARN("quote warning");
  LOG_INFO("quote info");
  LOG_VERBOSE("quote verbose");
}
