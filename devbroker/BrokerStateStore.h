#pragma once

// The broker's memory across restarts: one SQLite file holding a record per
// user and kind ("hk" and "us" paper accounts, "ipo" subscriptions, "watch"
// lists), each a JSON text rewritten whenever that user's record changes.
// A file that cannot be read as such is set aside (renamed with the suffix
// ".damaged") and a new one started, so a bad file never stops the broker.
//
// Threads: every method is safe from any thread (one connection behind a
// mutex).

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace devbroker {

class BrokerStateStore {
 public:
  // Opens (or creates, 0600) the file; `fresh` forgets what it held. A
  // damaged file is moved aside first and `note` says so. nullptr (and
  // `error`) when no file can be made there.
  static std::unique_ptr<BrokerStateStore> open(const std::filesystem::path& file, bool fresh,
                                                std::string* note = nullptr, std::string* error = nullptr);
  ~BrokerStateStore();
  BrokerStateStore(const BrokerStateStore&) = delete;
  BrokerStateStore& operator=(const BrokerStateStore&) = delete;

  const std::filesystem::path& file() const { return file_; }
  // Every record of a kind, by user.
  std::map<uint64_t, std::string> records(std::string_view kind) const;
  std::optional<std::string> record(std::string_view kind, uint64_t userID) const;
  // Writes one record now; false (logged) when the write failed, the
  // previous record then stays.
  bool save(std::string_view kind, uint64_t userID, const std::string& text);
  bool erase(std::string_view kind, uint64_t userID);

 private:
  BrokerStateStore(std::filesystem::path file, sqlite3* db) : file_(std::move(file)), db_(db) {}

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  sqlite3* db_;
};

}  // namespace devbroker
