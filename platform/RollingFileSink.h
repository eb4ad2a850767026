#pragma once

// A log file sink that starts a new file once the current one is a given age
// (by the records' own time, so an injected clock rolls it too) and keeps
// at most a given number of files. Files are named "quelmo-YYYYMMDD-HHMMSS.log"
// with their creation time in UTC, so the name alone gives order and age.

#include <spdlog/details/file_helper.h>
#include <spdlog/sinks/base_sink.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::log {

class RollingFileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  // Continues the newest file of `folder` when it is younger than
  // `rollingFrequency` at `now`; otherwise starts a new one. A
  // `maximumNumberOfFiles` of 0 keeps every file. A file that cannot be
  // opened drops records (told on stderr) and is tried again a minute later.
  RollingFileSink(std::filesystem::path folder, std::chrono::seconds rollingFrequency,
                  std::size_t maximumNumberOfFiles, TimePoint now);

  // Empty while no file could be opened.
  std::filesystem::path currentFile();

  // The log files of `folder`, oldest first.
  static std::vector<std::filesystem::path> logFiles(const std::filesystem::path& folder);
  static std::string fileNameFor(TimePoint created);
  static std::optional<TimePoint> creationTimeOf(const std::string& fileName);

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override;

 private:
  void open(TimePoint now, bool mayContinue);
  void removeOldFiles();

  std::filesystem::path folder_;
  std::chrono::seconds rollingFrequency_;
  std::size_t maximumNumberOfFiles_;
  spdlog::details::file_helper file_;
  std::filesystem::path current_;
  TimePoint created_{};
  TimePoint lastAttempt_{};
};

}  // namespace platform::log
