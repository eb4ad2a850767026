#include "platform/Log.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>

// Minimal sink: the full facility (rolling file, coloured console, async
// warnings) replaces this file.
namespace platform::log {

namespace {
struct Levels {
  std::mutex mutex;
  int defaultMask = kLevelInfo;
  std::unordered_map<std::string, int> byFile;
};
Levels& levels() {
  static Levels l;
  return l;
}
std::string_view baseName(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}
}  // namespace

std::atomic<unsigned>& levelGeneration() {
  static std::atomic<unsigned> generation{0};
  return generation;
}

void setDefaultLevel(int mask) {
  {
    std::lock_guard lock(levels().mutex);
    levels().defaultMask = mask;
  }
  levelGeneration().fetch_add(1, std::memory_order_acq_rel);
}

int defaultLevel() {
  std::lock_guard lock(levels().mutex);
  return levels().defaultMask;
}

void setFileLevel(std::string_view fileOrStem, int mask) {
  {
    std::lock_guard lock(levels().mutex);
    levels().byFile[std::string(fileOrStem)] = mask;
  }
  levelGeneration().fetch_add(1, std::memory_order_acq_rel);
}

int levelForFile(std::string_view file) {
  const auto base = baseName(file);
  const auto stem = base.substr(0, base.find('.'));
  std::lock_guard lock(levels().mutex);
  auto& map = levels().byFile;
  if (auto it = map.find(std::string(base)); it != map.end()) return it->second;
  if (auto it = map.find(std::string(stem)); it != map.end()) return it->second;
  return levels().defaultMask;
}

void write(int flag, const char* file, const char* function, int line, std::string_view message) {
  std::fprintf(stderr, "[%d] %s:%d %s: %.*s\n", flag, std::string(baseName(file)).c_str(), line, function,
               static_cast<int>(message.size()), message.data());
}

}  // namespace platform::log
