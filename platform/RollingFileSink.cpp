/*
 * Writes log records to time-stamped files, changing file by the records' own times and removing
 * the oldest beyond a limit. A record reaches sink_it_(), which calls open() when the current file
 * is too old or a failed open is due for another try. open() continues or creates a file and then
 * prunes the folder. An empty current_ means no file is open. The base class holds its mutex
 * around the sink hooks, and currentFile() takes the same one.
 */
#include "platform/RollingFileSink.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>
#include <system_error>

#include "platform/PrivateFiles.h"

namespace platform::log {

namespace {
constexpr std::string_view kPrefix = "quelmo-";
constexpr std::string_view kSuffix = ".log";
constexpr std::size_t kNameLength = 7 + 15 + 4;  // prefix, YYYYMMDD-HHMMSS, suffix
}  // namespace

// The period is raised to at least one second; with zero, the age test in sink_it_() would start a
// new file for each record.
RollingFileSink::RollingFileSink(std::filesystem::path folder, std::chrono::seconds rollingFrequency,
                                 std::size_t maximumNumberOfFiles, TimePoint now)
    : folder_(std::move(folder)),
      rollingFrequency_(std::max(rollingFrequency, std::chrono::seconds(1))),
      maximumNumberOfFiles_(maximumNumberOfFiles) {
  open(now, true);
}

std::filesystem::path RollingFileSink::currentFile() {
  std::lock_guard lock(mutex_);
  return current_;
}

std::string RollingFileSink::fileNameFor(TimePoint created) {
  const std::time_t t = std::chrono::system_clock::to_time_t(created);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  return std::string(kPrefix) + stamp + std::string(kSuffix);
}

std::optional<RollingFileSink::TimePoint> RollingFileSink::creationTimeOf(const std::string& name) {
  // The exact length keeps the substr() calls below within the name.
  if (name.size() != kNameLength || !name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return std::nullopt;
  const std::string stamp = name.substr(kPrefix.size(), 15);
  for (std::size_t i = 0; i < stamp.size(); ++i) {
    const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
    // Index 8 is the dash and the other positions must be digits, so the stoi() calls below cannot
    // throw.
    if (i == 8 ? stamp[i] != '-' : !digit) return std::nullopt;
  }
  std::tm utc{};
  utc.tm_year = std::stoi(stamp.substr(0, 4)) - 1900;
  utc.tm_mon = std::stoi(stamp.substr(4, 2)) - 1;
  utc.tm_mday = std::stoi(stamp.substr(6, 2));
  utc.tm_hour = std::stoi(stamp.substr(9, 2));
  utc.tm_min = std::stoi(stamp.substr(11, 2));
  utc.tm_sec = std::stoi(stamp.substr(13, 2));
  // timegm() reads the fields as UTC, the counterpart of gmtime_r() in fileNameFor(). Fractions of
  // a second are lost on the way.
  return std::chrono::system_clock::from_time_t(timegm(&utc));
}

std::vector<std::filesystem::path> RollingFileSink::logFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // Files with other names are left out here, which also keeps removeOldFiles() from deleting
    // them.
    if (creationTimeOf(it->path().filename().string()) && it->is_regular_file(ec)) files.push_back(it->path());
  }
  // The fixed-width UTC stamp sorts by name in time order.
  std::sort(files.begin(), files.end());
  return files;
}

void RollingFileSink::open(TimePoint now, bool mayContinue) {
  file_.close();
  std::filesystem::path path;
  TimePoint created = now;
  if (mayContinue) {
    const auto files = logFiles(folder_);
    if (!files.empty()) {
      const auto newest = *creationTimeOf(files.back().filename().string());
      // With a period of 3600 seconds, a file 3599 seconds old is continued and one of 3600 is
      // not. A file stamped later than now is not continued either.
      if (now >= newest && now - newest < rollingFrequency_) {
        path = files.back();
        created = newest;
      }
    }
  }
  if (path.empty()) path = folder_ / fileNameFor(now);
  // A continued file keeps its own stamp as its age, so restarting the program does not prolong
  // it.
  created_ = created;
  // Set before the attempt, so a failure also starts the one-minute wait.
  lastAttempt_ = now;
  // The log names the user: the file is the user's alone.
  createPrivateFolders(folder_);
  createPrivateFile(path);
  try {
    file_.open(path.string(), false);  // appends
  } catch (const std::exception& e) {
    // Not through the log facility: we are inside it. The next attempt comes a minute later.
    std::fprintf(stderr, "cannot open log file %s: %s\n", path.c_str(), e.what());
    current_.clear();
    return;
  }
  current_ = path;
  removeOldFiles();
}

void RollingFileSink::removeOldFiles() {
  if (maximumNumberOfFiles_ == 0) return;
  auto files = logFiles(folder_);
  std::error_code ec;
  // With five files and a limit of three, indexes 0 and 1 go, as 5 - 2 no longer exceeds 3. The
  // current file is skipped because after a clock jump back it may sort among the oldest.
  for (std::size_t i = 0; i < files.size() && files.size() - i > maximumNumberOfFiles_; ++i) {
    if (files[i] != current_) std::filesystem::remove(files[i], ec);
  }
}

void RollingFileSink::sink_it_(const spdlog::details::log_msg& msg) {
  // A clock that jumped back by a whole period also starts a new file, so a
  // file's age can never stay wrong for longer than one period.
  const auto age = msg.time - created_;
  if (age >= rollingFrequency_ || -age >= rollingFrequency_) {
    open(msg.time, false);
  } else if (current_.empty() && msg.time - lastAttempt_ >= std::chrono::minutes(1)) {
    // Unlike a roll, a retry may continue the newest file if that is still young enough.
    open(msg.time, true);
  }
  if (current_.empty()) return;
  spdlog::memory_buf_t line;
  formatter_->format(msg, line);
  file_.write(line);
}

void RollingFileSink::flush_() {
  if (!current_.empty()) file_.flush();
}

}  // namespace platform::log
