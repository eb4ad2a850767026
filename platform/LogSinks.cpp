/*
 * Gives records their look: a flag is mapped to a spdlog level, and the pattern prints that level
 * as our own word. The console sink adds colours by level, so the flag mapping, the words and the
 * colours must stay in step.
 */
#include "platform/LogSinks.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ansicolor_sink.h>

#include "platform/Log.h"

namespace platform::log {

namespace {

// Our own level words: spdlog would print "debug" for a verbose record.
class LevelWord final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
    const std::string_view word = wordFor(msg.level);
    dest.append(word.data(), word.data() + word.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelWord>(); }

 private:
  static std::string_view wordFor(spdlog::level::level_enum level) {
    switch (level) {
      case spdlog::level::critical:
      case spdlog::level::err: return "ERROR";
      case spdlog::level::warn: return "WARN";
      case spdlog::level::info: return "INFO";
      case spdlog::level::debug: return "VERBOSE";
      default: return "DEBUG";
    }
  }
};

}  // namespace

spdlog::level::level_enum levelForFlag(int flag) {
  // Tested from the most severe bit down, so a flag of 3 (1 and 2) becomes an error.
  if (flag & kError) return spdlog::level::err;
  if (flag & kWarning) return spdlog::level::warn;
  if (flag & kInfo) return spdlog::level::info;
  if (flag & kVerbose) return spdlog::level::debug;
  return spdlog::level::trace;
}

std::unique_ptr<spdlog::formatter> makeRecordFormatter() {
  auto formatter = std::make_unique<spdlog::pattern_formatter>();
  // Registered before set_pattern, which compiles the pattern and would otherwise not know the *
  // flag.
  formatter->add_flag<LevelWord>('*');
  formatter->set_pattern("%^%Y-%m-%d %H:%M:%S.%e %t %* %s:%# %!: %v%$");
  return formatter;
}

std::shared_ptr<spdlog::sinks::sink> makeConsoleSink(FILE* target, spdlog::color_mode mode) {
  auto sink = std::make_shared<spdlog::sinks::ansicolor_sink<spdlog::details::console_mutex>>(target, mode);
  // The sink brings default colours for its levels, so info and trace are overridden as well.
  sink->set_color(spdlog::level::err, kErrorColour);
  sink->set_color(spdlog::level::critical, kErrorColour);
  sink->set_color(spdlog::level::warn, kWarningColour);
  sink->set_color(spdlog::level::info, "");
  sink->set_color(spdlog::level::debug, kVerboseColour);
  sink->set_color(spdlog::level::trace, "");
  sink->set_formatter(makeRecordFormatter());
  return sink;
}

}  // namespace platform::log
