/*
 * Keeps settings as one in-memory map and mirrors that map to a single CBOR file. Construction
 * reads the file, or salvages what it can from a damaged one; after that, typed setters go through
 * setObject(), which changes only the map and sets dirty_. Typed getters copy the value out
 * through objectForKey() and convert the copy without holding a lock. Changes reach the disk when
 * synchronize() runs, which takes writeMutex_ first and mutex_ second; mutex_ guards values_ and
 * dirty_.
 */
#include "platform/UserDefaults.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/CborCodec.h"
#include "platform/CborSalvage.h"
#include "platform/DamagedFiles.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/NumberConversion.h"

namespace platform {

namespace {

// 32 * 1,048,576 = 33,554,432 bytes, the limit load() hands to readWholeFile().
constexpr std::size_t kMaxFileBytes = 32u << 20;

// Gives nullopt for values with no integer reading, such as arrays, maps and byte strings;
// integerForKey() turns that into 0 and boolForKey() into false.
std::optional<std::int64_t> integerFrom(const UserDefaults::Value& v) {
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  // is_number_integer() is also true for unsigned numbers, so those are excluded here and take the
  // branch below.
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
  // For example, 18446744073709551615 reads as -1.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    // Wraps like the platform's integer conversion of an unsigned number.
    return static_cast<std::int64_t>(u);
  }
  if (v.is_number_float()) return saturatingInt64(v.get<double>());
  // Reads the leading number and ignores what follows: " +12 apples" gives 12. Text without a
  // number, or with one outside the 64-bit range, gives 0.
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    std::int64_t out = 0;
    const char* begin = s.data();
    while (begin < s.data() + s.size() && *begin == ' ') ++begin;
    // from_chars accepts a minus sign but not a plus, so the plus is stepped over by hand.
    if (begin < s.data() + s.size() && *begin == '+') ++begin;
    const auto [end, ec] = std::from_chars(begin, s.data() + s.size(), out);
    if (ec == std::errc()) return out;
    return 0;
  }
  return std::nullopt;
}

}  // namespace

UserDefaults& UserDefaults::standardUserDefaults() { return openStandardUserDefaults(nullptr); }

UserDefaults& UserDefaults::openStandardUserDefaults(const std::shared_ptr<const Disk>& disk) {
  // One per data root, each read on first use and never destroyed: the exit
  // hook below still needs the last one while statics go away, and a caller
  // may still hold one of an earlier root. The program has one root; a test
  // that points QUELMO_HOME elsewhere gets the defaults kept there.
  struct Standard {
    // Guards byRoot and last. It stays held while a new entry is constructed and its file read, so
    // two threads cannot open the same file twice.
    std::mutex mutex;
    std::map<std::filesystem::path, UserDefaults*> byRoot;
    UserDefaults* last = nullptr;
  };
  // The initialiser runs once, so the exit hook is registered once. atexit takes a plain function,
  // hence a lambda that captures nothing and reaches the static by name.
  static Standard* standard = [] {
    auto* made = new Standard;
    std::atexit([] {
      std::lock_guard lock(standard->mutex);
      if (standard->last) standard->last->synchronize();
    });
    return made;
  }();
  const auto file = dataRoot() / "UserDefaults.cbor";
  std::lock_guard lock(standard->mutex);
  // A new key starts as a null pointer, and the reference lets the assignment below fill the slot
  // in place. Should the constructor throw, the slot stays null and the next call tries again.
  auto*& defaults = standard->byRoot[file];
  if (!defaults) {
    defaults = new UserDefaults(file, disk);
  } else if (disk && disk != defaults->disk_) {
    LOG_WARN("user defaults {} were opened before their disk was given; they keep the one they have", file.string());
  }
  // Set on every call, not just on creation, so the exit hook writes the defaults most recently
  // asked for.
  standard->last = defaults;
  return *defaults;
}

UserDefaults::UserDefaults(std::filesystem::path file, std::shared_ptr<const Disk> disk)
    : file_(std::move(file)),
      disk_(disk ? std::move(disk) : Disk::system()),
      values_(std::make_unique<Value>(Value::object())) {
  load();
}

// Defined here because deleting values_ needs the full JSON type, which the header only declares.
// It writes nothing: changes not yet synchronised go with the object.
UserDefaults::~UserDefaults() = default;

// Runs only from the constructor, before another thread can see the object, so it touches the
// members without locking.
void UserDefaults::load() {
  struct stat st {};
  // lstat() does not follow links, so a dangling link is not taken for a missing file. Errors
  // other than ENOENT go on to the read as well.
  if (::lstat(file_.c_str(), &st) != 0 && errno == ENOENT) return;
  std::string error;
  SalvagedCborMap salvaged;
  if (auto bytes = readWholeFile(file_, kMaxFileBytes, &error)) {
    salvaged = salvageCborMap(*bytes);
    if (salvaged.complete) {
      *values_ = std::move(salvaged.entries);
      loadReport_.state = LoadReport::State::kRead;
      return;
    }
    error = bytes->empty() ? "empty" : "not a whole map of values";
  }
  // Kept aside rather than overwritten, so nothing is lost for good; what
  // still read is written back at once, so the next start finds a sound file.
  loadReport_.state = LoadReport::State::kDamaged;
  loadReport_.error = error;
  // Counted before the entries are moved into values_ below.
  loadReport_.keptEntries = salvaged.entries.size();
  std::string moveError;
  const auto aside = moveDamagedAside(file_, {}, &moveError);
  loadReport_.aside = aside.value_or(std::filesystem::path());
  *values_ = std::move(salvaged.entries);
  LOG_ERROR("user defaults {} unreadable ({}); {} entries kept, old file {}", file_.string(), error,
            loadReport_.keptEntries, aside ? "kept as " + aside->string() : "not moved: " + moveError);
  // The damaged file is still at file_, and writing now would replace it. dirty_ stays false, so
  // nothing is written until a value changes.
  if (!aside) return;
  // Without this mark synchronize() would see no change and return before writing.
  dirty_ = true;
  synchronize();
}

std::optional<UserDefaults::Value> UserDefaults::objectForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  const auto it = values_->find(key);
  if (it == values_->end()) return std::nullopt;
  // Returned as a copy, so the caller can use it after the lock is released.
  return *it;
}

void UserDefaults::setObject(const Value& value, std::string_view key) {
  // Handed over before mutex_ is taken: removeObjectForKey() locks it too, and the mutex is not
  // recursive.
  if (value.is_null() || value.is_discarded()) {
    removeObjectForKey(key);
    return;
  }
  std::lock_guard lock(mutex_);
  (*values_)[std::string(key)] = value;
  dirty_ = true;
}

void UserDefaults::removeObjectForKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  const auto it = values_->find(key);
  // Removing an absent key leaves dirty_ alone and so causes no write.
  if (it == values_->end()) return;
  values_->erase(it);
  dirty_ = true;
}

bool UserDefaults::boolForKey(std::string_view key) const {
  const auto v = objectForKey(key);
  if (!v) return false;
  if (v->is_string()) {
    const auto& s = v->get_ref<const std::string&>();
    // Other spellings fall through to the integer reading: "2" is true, while "Yes" reads as 0 and
    // is false.
    if (s == "YES" || s == "yes" || s == "true" || s == "TRUE") return true;
  }
  // Compared as a double, so 0.5 is true without passing through an integer conversion.
  if (v->is_number_float()) return v->get<double>() != 0.0;
  const auto i = integerFrom(*v);
  return i && *i != 0;
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const {
  const auto v = objectForKey(key);
  return v ? integerFrom(*v).value_or(0) : 0;
}

double UserDefaults::doubleForKey(std::string_view key) const {
  const auto v = objectForKey(key);
  if (!v) return 0.0;
  if (v->is_number()) return v->get<double>();
  if (v->is_boolean()) return v->get<bool>() ? 1.0 : 0.0;
  if (v->is_string()) {
    const auto& s = v->get_ref<const std::string&>();
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    // strtod() leaves end at the start when it finds no number. "2.5kg" gives 2.5 and "kg" gives
    // 0.0.
    return end != s.c_str() ? d : 0.0;
  }
  return 0.0;
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
  const auto v = objectForKey(key);
  if (!v) return std::nullopt;
  if (v->is_string()) return v->get<std::string>();
  // Numbers read as their text, as the platform's defaults do.
  if (v->is_number_integer() && !v->is_number_unsigned()) return std::to_string(v->get<std::int64_t>());
  if (v->is_number_unsigned()) return std::to_string(v->get<std::uint64_t>());
  // dump() keeps the mark of a double: 2.0 reads as "2.0", where the integer 2 reads as "2".
  if (v->is_number_float()) return v->dump();
  return std::nullopt;
}

std::optional<UserDefaults::Bytes> UserDefaults::dataForKey(std::string_view key) const {
  const auto v = objectForKey(key);
  if (!v || !v->is_binary()) return std::nullopt;
  return Bytes(v->get_binary().begin(), v->get_binary().end());
}

std::optional<UserDefaults::Value> UserDefaults::arrayForKey(std::string_view key) const {
  auto v = objectForKey(key);
  if (!v || !v->is_array()) return std::nullopt;
  return v;
}

std::optional<UserDefaults::Value> UserDefaults::dictionaryForKey(std::string_view key) const {
  auto v = objectForKey(key);
  if (!v || !v->is_object()) return std::nullopt;
  return v;
}

void UserDefaults::setBool(bool value, std::string_view key) { setObject(Value(value), key); }
void UserDefaults::setInteger(std::int64_t value, std::string_view key) { setObject(Value(value), key); }
void UserDefaults::setDouble(double value, std::string_view key) { setObject(Value(value), key); }
void UserDefaults::setString(std::string_view value, std::string_view key) {
  setObject(Value(std::string(value)), key);
}
// A plain byte vector would become a JSON array of numbers, which dataForKey() rejects; binary()
// stores it as a byte string.
void UserDefaults::setData(const Bytes& value, std::string_view key) { setObject(Value::binary(value), key); }

bool UserDefaults::synchronize() {
  // One write at a time, so an older snapshot never lands after a newer one.
  std::lock_guard writing(writeMutex_);
  std::vector<std::uint8_t> bytes;
  {
    // Only the snapshot is taken under mutex_. The disk write runs outside it, so readers and
    // setters do not wait for the disk.
    std::lock_guard lock(mutex_);
    if (!dirty_) return true;
    bytes = encodeCbor(*values_);
    // Cleared together with the snapshot, not after the write: a change made during the write sets
    // it again and goes out with the next call.
    dirty_ = false;
  }
  std::string error;
  if (writeFileAtomically(file_, bytes, &error, *disk_)) return true;
  LOG_ERROR("cannot write user defaults: {}", error);
  std::lock_guard lock(mutex_);
  // The snapshot did not reach the file, so the next call has to try again even if nothing else
  // changes.
  dirty_ = true;
  return false;
}

UserDefaults::Value UserDefaults::dictionaryRepresentation() const {
  std::lock_guard lock(mutex_);
  return *values_;
}

}  // namespace platform
