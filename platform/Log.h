#pragma once

// One logging facility for the whole program. Records carry the source file,
// function and line; each source file may have its own level mask.
//
//   LOG_ERROR("bad frame {} from {}", cmd, peer);   // flag 1, written synchronously
//   LOG_WARN(...)                                   // flag 2, written asynchronously
//   LOG_INFO(...)                                   // flag 4
//   LOG_VERBOSE(...)                                // flag 16
//
// Format strings use fmt syntax. Never pass a secret (key, password, session
// key) to a log record.

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace platform::log {

enum Flag : int {
  kError = 1,
  kWarning = 2,
  kInfo = 4,
  kVerbose = 16,
};

// Level masks: a record is written when its flag is in the mask of its file.
inline constexpr int kLevelError = kError;
inline constexpr int kLevelWarning = kError | kWarning;
inline constexpr int kLevelInfo = kError | kWarning | kInfo;
inline constexpr int kLevelVerbose = kError | kWarning | kInfo | kVerbose;

// The mask used by files that have none of their own.
void setDefaultLevel(int mask);
int defaultLevel();

// Gives one source file (matched by its base name, e.g. "JQChartData.cpp",
// or by its stem, e.g. "JQChartData") a level mask of its own.
void setFileLevel(std::string_view fileOrStem, int mask);
// Takes that level away again: the file follows the default once more.
void clearFileLevel(std::string_view fileOrStem);

// The mask in force for a source file path (as __FILE__ gives it).
int levelForFile(std::string_view file);

// Bumped whenever a level changes, so call sites can cache their mask.
std::atomic<unsigned>& levelGeneration();

// Writes one record. Errors are flushed before this returns, after every
// record written before them; other records are written by a background thread.
void write(int flag, const char* file, const char* function, int line, std::string_view message);

using NowFunction = std::function<std::chrono::system_clock::time_point()>;

struct LoggerOptions {
  bool console = true;
  // Colours on a terminal; never when the console is redirected to a file.
  bool consoleColors = true;
  bool file = true;
  // Empty: the log folder under the data root.
  std::filesystem::path folder;
  std::chrono::seconds rollingFrequency{86400};
  std::size_t maximumNumberOfLogFiles = 7;
  // The time stamped on records and used for rolling; empty: the platform's
  // installed clock (platform/Clock.h).
  NowFunction now;
};

// Sets up the console and the rolling file logger. Until the first call,
// records go to the console (stderr) only. A later call replaces the loggers.
void initLogger(const LoggerOptions& options = {});

// Waits until every record written so far is out and the loggers are flushed.
void flush();

// Flushes, stops the background writer; later records are written synchronously.
// Runs by itself at process exit.
void shutdown();

// The current log file (empty without a file logger).
std::filesystem::path currentLogFile();

// A record as the loggers receive it.
struct Record {
  int flag = 0;
  std::string file;
  std::string function;
  int line = 0;
  std::string message;
  std::chrono::system_clock::time_point time;
};

// Sees every record as it is written (errors before write() returns, the rest
// on the background writer). A hook must not log. For diagnostics.
using RecordHook = std::function<void(const Record&)>;
int addRecordHook(RecordHook hook);
void removeRecordHook(int id);

// The call-site cache: resolves the file's mask once per level generation.
class SiteLevel {
 public:
  explicit SiteLevel(const char* file) : file_(file) {}
  bool enabled(int flag) {
    const unsigned gen = levelGeneration().load(std::memory_order_acquire);
    if (gen != generation_.load(std::memory_order_relaxed)) {
      mask_.store(levelForFile(file_), std::memory_order_relaxed);
      generation_.store(gen, std::memory_order_relaxed);
    }
    return (mask_.load(std::memory_order_relaxed) & flag) != 0;
  }

 private:
  const char* file_;
  std::atomic<unsigned> generation_{~0u};
  std::atomic<int> mask_{0};
};

}  // namespace platform::log

#define QUELMO_LOG_AT(flag, ...)                                                      \
  do {                                                                                \
    static ::platform::log::SiteLevel quelmoLogSite_(__FILE__);                       \
    if (quelmoLogSite_.enabled(flag))                                                 \
      ::platform::log::write(flag, __FILE__, __func__, __LINE__, fmt::format(__VA_ARGS__)); \
  } while (0)

#define LOG_ERROR(...) QUELMO_LOG_AT(::platform::log::kError, __VA_ARGS__)
#define LOG_WARN(...) QUELMO_LOG_AT(::platform::log::kWarning, __VA_ARGS__)
#define LOG_INFO(...) QUELMO_LOG_AT(::platform::log::kInfo, __VA_ARGS__)
#define LOG_VERBOSE(...) QUELMO_LOG_AT(::platform::log::kVerbose, __VA_ARGS__)
