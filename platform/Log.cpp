/*
 * Carries log records from the calling threads to the sinks and hooks through one queue and one
 * background writer. Each queued record gets a rising ticket number; an error or a flush sleeps
 * until the finished ticket reaches its own, while other callers go on at once unless the queue is
 * full. After shutdown has drained the queue, records are written on the calling thread instead.
 * Level masks are kept separately, with a generation counter that tells call sites when to look
 * their mask up again. The queue, the clock and the sinks each have a mutex, and no two of these
 * are held together.
 */
#include "platform/Log.h"

#include <spdlog/details/log_msg.h>
#include <spdlog/details/os.h>
#include <spdlog/sinks/sink.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/Clock.h"
#include "platform/LogSinks.h"
#include "platform/Paths.h"
#include "platform/RollingFileSink.h"

namespace platform::log {

namespace {

struct Levels {
  std::mutex mutex;
  int defaultMask = kLevelInfo;
  std::unordered_map<std::string, int> byFile;
};
Levels& levels() {
  // Never destroyed: records may still be written while statics go away at exit.
  static Levels* l = new Levels;
  return *l;
}
std::string_view baseName(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Records wait here for the background writer; an error waits until the writer
// has written and flushed it, so it never overtakes an earlier warning.
class Facility {
 public:
  static Facility& instance() {
    static Facility* facility = new Facility;
    return *facility;
  }

  // The time is stamped before queueMutex_ is taken, so two threads may be queued in the opposite
  // order to their times.
  void write(Record record) {
    const std::size_t threadId = spdlog::details::os::thread_id();
    std::shared_ptr<const NowFunction> now;
    {
      std::lock_guard lock(clockMutex_);
      now = now_;
    }
    // Read outside our locks: the installed clock has locks of its own.
    record.time = now ? (*now)() : platform::clock()->wallNow();
    std::unique_lock lock(queueMutex_);
    // The writer thread must not queue: waiting for a ticket or for room would block the only
    // thread that can provide it.
    if (stopped_ || std::this_thread::get_id() == writerId_) {
      lock.unlock();
      std::lock_guard sinkLock(sinkMutex_);
      emit(record, threadId);
      if (record.flag & kError) flushSinks();
      return;
    }
    startWriterLocked();
    const bool waitForIt = (record.flag & kError) != 0;
    // A full queue holds the caller back rather than dropping records.
    progress_.wait(lock, [&] { return queue_.size() < kCapacity || stopping_; });
    const std::uint64_t ticket = enqueueLocked(Pending{std::move(record), threadId, 0, waitForIt});
    if (waitForIt) waitForTicketLocked(lock, ticket);
  }

  void flush() {
    std::unique_lock lock(queueMutex_);
    if (stopped_ || std::this_thread::get_id() == writerId_ || !writer_.joinable()) {
      lock.unlock();
      std::lock_guard sinkLock(sinkMutex_);
      flushSinks();
      return;
    }
    // The marker is not written itself; it takes a ticket behind the records queued so far, and
    // its completion proves they are out.
    Pending marker;
    marker.flushAfter = true;
    marker.marker = true;
    const std::uint64_t ticket = enqueueLocked(std::move(marker));
    waitForTicketLocked(lock, ticket);
  }

  void shutdown() {
    std::thread writer;
    {
      std::lock_guard lock(queueMutex_);
      if (!writer_.joinable() || std::this_thread::get_id() == writerId_) {
        stopped_ = true;
      } else {
        stopping_ = true;
        // Moved out so that join runs without queueMutex_, which the writer needs to finish its
        // last batches.
        writer = std::move(writer_);
      }
    }
    workAvailable_.notify_all();
    progress_.notify_all();
    if (writer.joinable()) writer.join();
    // Records that slipped in while the writer was finishing are written here.
    for (;;) {
      std::deque<Pending> rest;
      {
        std::lock_guard lock(queueMutex_);
        if (queue_.empty()) {
          // Set under the same lock that found the queue empty: a later write sees stopped_ and
          // goes straight to the sinks, so no record is left behind in the queue.
          stopped_ = true;
          break;
        }
        rest.swap(queue_);
      }
      writeBatch(rest);
    }
    progress_.notify_all();
    std::lock_guard sinkLock(sinkMutex_);
    flushSinks();
  }

  void setSinks(std::vector<std::shared_ptr<spdlog::sinks::sink>> sinks,
                std::shared_ptr<RollingFileSink> fileSink, NowFunction now) {
    flush();
    {
      std::lock_guard lock(clockMutex_);
      now_ = now ? std::make_shared<const NowFunction>(std::move(now)) : nullptr;
    }
    std::lock_guard sinkLock(sinkMutex_);
    flushSinks();
    sinks_ = std::move(sinks);
    fileSink_ = std::move(fileSink);
  }

  std::filesystem::path currentLogFile() {
    std::shared_ptr<RollingFileSink> file;
    {
      std::lock_guard sinkLock(sinkMutex_);
      file = fileSink_;
    }
    return file ? file->currentFile() : std::filesystem::path();
  }

  int addHook(RecordHook hook) {
    std::lock_guard sinkLock(sinkMutex_);
    // Ids count up from 1 and are not reused, so a stale id cannot remove a newer hook.
    hooks_.emplace(++lastHookId_, std::move(hook));
    return lastHookId_;
  }

  // Hooks run with sinkMutex_ held, so this waits for a batch in progress, and the hook is not
  // called again after it returns. Calling it from inside a hook would deadlock.
  void removeHook(int id) {
    std::lock_guard sinkLock(sinkMutex_);
    hooks_.erase(id);
  }

 private:
  struct Pending {
    Record record;
    std::size_t threadId = 0;
    std::uint64_t ticket = 0;
    bool flushAfter = false;
    bool marker = false;
  };

  static constexpr std::size_t kCapacity = 8192;

  Facility() { sinks_.push_back(makeConsoleSink(stderr, spdlog::color_mode::automatic)); }

  std::uint64_t enqueueLocked(Pending pending) {
    // Numbering and pushing happen under one hold of queueMutex_, so tickets rise from front to
    // back of the queue; writeBatch relies on that.
    pending.ticket = nextTicket_++;
    const std::uint64_t ticket = pending.ticket;
    queue_.push_back(std::move(pending));
    workAvailable_.notify_one();
    return ticket;
  }

  void waitForTicketLocked(std::unique_lock<std::mutex>& lock, std::uint64_t ticket) {
    progress_.wait(lock, [&] { return doneTicket_ >= ticket || stopped_; });
  }

  void startWriterLocked() {
    if (writer_.joinable() || stopping_) return;
    writer_ = std::thread([this] { run(); });
    writerId_ = writer_.get_id();
    static std::once_flag exitHook;
    // The facility is never destroyed, so this handler is what writes out queued records and joins
    // the thread at exit.
    std::call_once(exitHook, [] { std::atexit([] { Facility::instance().shutdown(); }); });
  }

  void run() {
    for (;;) {
      std::deque<Pending> batch;
      {
        std::unique_lock lock(queueMutex_);
        workAvailable_.wait(lock, [&] { return !queue_.empty() || stopping_; });
        if (queue_.empty()) return;  // stopping, and everything is out
        batch.swap(queue_);
      }
      progress_.notify_all();  // room in the queue again
      writeBatch(batch);
    }
  }

  // The batch must not be empty, as its last ticket is read at the end. For example, tickets 5
  // (info), 6 (error) and 7 (info) are all written, flushed once, and then doneTicket_ becomes 7,
  // which releases the caller waiting for 6.
  void writeBatch(const std::deque<Pending>& batch) {
    bool flushNeeded = false;
    {
      std::lock_guard sinkLock(sinkMutex_);
      for (const auto& pending : batch) {
        if (!pending.marker) emit(pending.record, pending.threadId);
        flushNeeded = flushNeeded || pending.flushAfter;
      }
      if (flushNeeded) flushSinks();
    }
    {
      std::lock_guard lock(queueMutex_);
      doneTicket_ = batch.back().ticket;
    }
    progress_.notify_all();
  }

  // Called with sinkMutex_ held.
  void emit(const Record& record, std::size_t threadId) {
    const spdlog::source_loc where{record.file.c_str(), record.line, record.function.c_str()};
    spdlog::details::log_msg msg(record.time, where, spdlog::string_view_t(), levelForFlag(record.flag),
                                 spdlog::string_view_t(record.message.data(), record.message.size()));
    // log_msg fills in the current thread, here usually the writer; the record should show the
    // thread that logged.
    msg.thread_id = threadId;
    for (const auto& sink : sinks_) {
      try {
        sink->log(msg);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "log sink failed: %s\n", e.what());
      }
    }
    for (const auto& [id, hook] : hooks_) hook(record);
  }

  void flushSinks() {
    for (const auto& sink : sinks_) {
      try {
        sink->flush();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "log sink flush failed: %s\n", e.what());
      }
    }
  }

  std::mutex queueMutex_;
  std::condition_variable workAvailable_;
  std::condition_variable progress_;
  std::deque<Pending> queue_;
  std::uint64_t nextTicket_ = 1;
  std::uint64_t doneTicket_ = 0;
  std::thread writer_;
  std::thread::id writerId_;
  bool stopping_ = false;
  bool stopped_ = false;

  std::mutex clockMutex_;
  std::shared_ptr<const NowFunction> now_;  // null: the platform's installed clock

  std::mutex sinkMutex_;
  std::vector<std::shared_ptr<spdlog::sinks::sink>> sinks_;
  std::shared_ptr<RollingFileSink> fileSink_;
  std::map<int, RecordHook> hooks_;
  int lastHookId_ = 0;
};

}  // namespace

// Starts at 0 while a SiteLevel starts at ~0u, so the first check at a call site looks its mask
// up.
std::atomic<unsigned>& levelGeneration() {
  static std::atomic<unsigned> generation{0};
  return generation;
}

void setDefaultLevel(int mask) {
  {
    std::lock_guard lock(levels().mutex);
    levels().defaultMask = mask;
  }
  // Raised after the new mask is stored: raised earlier, a call site could cache the old mask
  // under the new number and keep it until the next change.
  levelGeneration().fetch_add(1, std::memory_order_acq_rel);
}

int defaultLevel() {
  std::lock_guard lock(levels().mutex);
  return levels().defaultMask;
}

void setFileLevel(std::string_view fileOrStem, int mask) {
  {
    std::lock_guard lock(levels().mutex);
    // The name is stored as given and later compared with a base name or stem, so one containing a
    // slash never matches.
    levels().byFile[std::string(fileOrStem)] = mask;
  }
  levelGeneration().fetch_add(1, std::memory_order_acq_rel);
}

void clearFileLevel(std::string_view fileOrStem) {
  {
    std::lock_guard lock(levels().mutex);
    // Only this exact key goes: clearing "Foo" leaves a mask set for "Foo.cpp" in force.
    levels().byFile.erase(std::string(fileOrStem));
  }
  levelGeneration().fetch_add(1, std::memory_order_acq_rel);
}

int levelForFile(std::string_view file) {
  const auto base = baseName(file);
  // The stem ends at the first dot: "src/Foo.test.cpp" gives the base name "Foo.test.cpp" and the
  // stem "Foo". The base name is looked up first, so its mask wins over the stem's.
  const auto stem = base.substr(0, base.find('.'));
  std::lock_guard lock(levels().mutex);
  auto& map = levels().byFile;
  if (auto it = map.find(std::string(base)); it != map.end()) return it->second;
  if (auto it = map.find(std::string(stem)); it != map.end()) return it->second;
  return levels().defaultMask;
}

// The mask is not checked here; the logging macros do that first. The strings are copied because
// the writer may use them after the caller has gone on.
void write(int flag, const char* file, const char* function, int line, std::string_view message) {
  Record record;
  record.flag = flag;
  record.file = file ? file : "";
  record.function = function ? function : "";
  record.line = line;
  record.message.assign(message.data(), message.size());
  Facility::instance().write(std::move(record));
}

void initLogger(const LoggerOptions& options) {
  // Folders are made before any logging lock is taken: making them may log.
  const std::filesystem::path folder =
      !options.file ? std::filesystem::path() : options.folder.empty() ? logFolder() : options.folder;

  std::vector<std::shared_ptr<spdlog::sinks::sink>> sinks;
  if (options.console)
    sinks.push_back(makeConsoleSink(stderr, options.consoleColors ? spdlog::color_mode::automatic
                                                                  : spdlog::color_mode::never));
  std::shared_ptr<RollingFileSink> fileSink;
  if (options.file) {
    // If the file cannot be opened, fileSink stays null and logging goes on with the console sink,
    // if enabled; currentLogFile is then empty.
    try {
      const auto now = options.now ? options.now() : platform::clock()->wallNow();
      fileSink = std::make_shared<RollingFileSink>(folder, options.rollingFrequency,
                                                   options.maximumNumberOfLogFiles, now);
      fileSink->set_formatter(makeRecordFormatter());
      sinks.push_back(fileSink);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "cannot open the log file in %s: %s\n", folder.c_str(), e.what());
    }
  }
  Facility::instance().setSinks(std::move(sinks), std::move(fileSink), options.now);
}

void flush() { Facility::instance().flush(); }

void shutdown() { Facility::instance().shutdown(); }

std::filesystem::path currentLogFile() { return Facility::instance().currentLogFile(); }

int addRecordHook(RecordHook hook) { return Facility::instance().addHook(std::move(hook)); }

void removeRecordHook(int id) { Facility::instance().removeHook(id); }

}  // namespace platform::log
