#pragma once

// Per-installation settings: typed values by key, kept in memory and written
// to one file atomically by synchronize(). The file is CBOR of one map; values
// are JSON-model values (bool, integers, double, string, byte strings, arrays
// and string-keyed maps). A damaged file is kept aside (DamagedFiles.h); the
// entries that still read are kept and written back at once, and the load
// report says what happened, so the user can be told. Every member is safe
// to call from any thread.

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Disk;

class UserDefaults {
 public:
  using Value = nlohmann::json;
  using Bytes = std::vector<std::uint8_t>;

  // The defaults in "UserDefaults.cbor" under the data root, read on first
  // use (the data root is read on every call: pointing QUELMO_HOME elsewhere
  // gives that root's). Unsynchronised changes of the last one used
  // are written at process exit.
  static UserDefaults& standardUserDefaults();
  // The same defaults, opened by the owner of the data folder's files: when
  // this call makes them, they are written through `disk`; made before, they
  // keep the disk they were made with (a warning says so when it differs).
  static UserDefaults& openStandardUserDefaults(const std::shared_ptr<const Disk>& disk);

  // Defaults kept in `file`, read now (a missing file reads as empty), and
  // written through `disk` (the system's when null).
  explicit UserDefaults(std::filesystem::path file, std::shared_ptr<const Disk> disk = nullptr);
  ~UserDefaults();
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  const std::filesystem::path& file() const { return file_; }

  // What reading the file found when the defaults were made.
  struct LoadReport {
    enum class State { kRead, kMissing, kDamaged };
    State state = State::kMissing;
    // For a damaged file: the entries kept, whether all of it read, where
    // the damaged file now is, and why it did not read.
    std::size_t keptEntries = 0;
    std::filesystem::path aside;
    std::string error;
  };
  const LoadReport& loadReport() const { return loadReport_; }

  // The stored value, or nullopt when the key is absent.
  std::optional<Value> objectForKey(std::string_view key) const;
  // A null value removes the key.
  void setObject(const Value& value, std::string_view key);
  void removeObjectForKey(std::string_view key);

  // Typed reads convert numbers and numeric texts; an absent or unfit value
  // gives false, 0, 0.0 or nullopt.
  bool boolForKey(std::string_view key) const;
  std::int64_t integerForKey(std::string_view key) const;
  double doubleForKey(std::string_view key) const;
  std::optional<std::string> stringForKey(std::string_view key) const;
  std::optional<Bytes> dataForKey(std::string_view key) const;
  std::optional<Value> arrayForKey(std::string_view key) const;
  std::optional<Value> dictionaryForKey(std::string_view key) const;

  void setBool(bool value, std::string_view key);
  void setInteger(std::int64_t value, std::string_view key);
  void setDouble(double value, std::string_view key);
  void setString(std::string_view value, std::string_view key);
  void setData(const Bytes& value, std::string_view key);

  // Writes the values to the file when they changed since the last write.
  // False when the write failed (the values stay in memory and marked changed).
  bool synchronize();

  // A copy of every value, as one map.
  Value dictionaryRepresentation() const;

 private:
  void load();

  const std::filesystem::path file_;
  const std::shared_ptr<const Disk> disk_;
  LoadReport loadReport_;
  std::mutex writeMutex_;
  mutable std::mutex mutex_;
  // Held apart so that this header needs only the JSON declarations.
  std::unique_ptr<Value> values_;
  bool dirty_ = false;
};

}  // namespace platform
