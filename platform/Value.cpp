/*
 * Implements the reads, type tags and comparison of a variant value, and the lookups of the
 * dictionary built from it. Lists and dictionaries sit behind shared pointers to const, so copying
 * a value shares its contents. Dictionary's typed getters go through find() and then the matching
 * accessor of Value, so a missing key and a value of another type look the same to the caller.
 */
#include "platform/Value.h"

namespace platform {

Value::Value(List list) : data_(std::make_shared<const List>(std::move(list))) {}

Value::Value(Dictionary dict) : data_(std::make_shared<const Dictionary>(std::move(dict))) {}

// The case numbers are positions in the variant declared in the header; reordering its
// alternatives means changing them here. Positions 1 and 2 are the signed and unsigned integers,
// reported as one type.
Value::Type Value::type() const {
  switch (data_.index()) {
    case 0: return Type::Null;
    case 1:
    case 2: return Type::Integer;
    case 3: return Type::Double;
    case 4: return Type::Bool;
    case 5: return Type::String;
    case 6: return Type::Bytes;
    case 7: return Type::Object;
    case 8: return Type::List;
    default: return Type::Dictionary;
  }
}

// A stored 9223372036854775808 is one past the signed range and gives nullopt here, while
// asUInt64() returns it.
std::optional<std::int64_t> Value::asInt64() const { return asInteger<std::int64_t>(); }

std::optional<std::uint64_t> Value::asUInt64() const { return asInteger<std::uint64_t>(); }

// Large integers are rounded to the nearest double: 9007199254740993 reads as 9007199254740992. A
// bool is not converted.
std::optional<double> Value::asDouble() const {
  if (const auto* d = std::get_if<double>(&data_)) return *d;
  if (const auto* s = std::get_if<std::int64_t>(&data_)) return static_cast<double>(*s);
  if (const auto* u = std::get_if<std::uint64_t>(&data_)) return static_cast<double>(*u);
  return std::nullopt;
}

std::optional<bool> Value::asBool() const {
  if (const auto* b = std::get_if<bool>(&data_)) return *b;
  return std::nullopt;
}

const std::string* Value::asString() const { return std::get_if<std::string>(&data_); }

const Bytes* Value::asBytes() const { return std::get_if<Bytes>(&data_); }

// The pointer borrows from the shared list and stays good only while some copy of this value still
// holds it.
const List* Value::asList() const {
  const auto* p = std::get_if<std::shared_ptr<const List>>(&data_);
  return p ? p->get() : nullptr;
}

const Dictionary* Value::asDictionary() const {
  const auto* p = std::get_if<std::shared_ptr<const Dictionary>>(&data_);
  return p ? p->get() : nullptr;
}

std::shared_ptr<Object> Value::asObject() const {
  const auto* p = std::get_if<std::shared_ptr<Object>>(&data_);
  return p ? *p : nullptr;
}

bool operator==(const Value& a, const Value& b) {
  // Values of different kinds are never equal, so the integer 1 differs from 1.0 and from true. It
  // also guarantees that std::get below finds the same alternative.
  if (a.data_.index() != b.data_.index()) return false;
  return std::visit(
      [&b](const auto& lhs) -> bool {
        using T = std::decay_t<decltype(lhs)>;
        const auto& rhs = std::get<T>(b.data_);
        if constexpr (std::is_same_v<T, std::shared_ptr<const List>> ||
                      std::is_same_v<T, std::shared_ptr<const Dictionary>>) {
          // Copies that share one container match at once; otherwise the contents are compared,
          // recursing through nested values.
          return lhs == rhs || *lhs == *rhs;
        } else {
          return lhs == rhs;
        }
      },
      a.data_);
}

void Dictionary::set(std::string key, Value value) { entries_.insert_or_assign(std::move(key), std::move(value)); }

bool Dictionary::remove(std::string_view key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  // Erased by iterator, since the transparent lookup has already found the entry without building
  // a std::string.
  entries_.erase(it);
  return true;
}

// The pointer refers to the map's own entry: it survives changes to other keys but not removal of
// this one. A key stored with a null value gives a non-null pointer.
const Value* Dictionary::find(std::string_view key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

std::optional<std::int64_t> Dictionary::getInt64(std::string_view key) const {
  const Value* v = find(key);
  return v ? v->asInt64() : std::nullopt;
}

std::optional<std::uint64_t> Dictionary::getUInt64(std::string_view key) const {
  const Value* v = find(key);
  return v ? v->asUInt64() : std::nullopt;
}

std::optional<double> Dictionary::getDouble(std::string_view key) const {
  const Value* v = find(key);
  return v ? v->asDouble() : std::nullopt;
}

std::optional<bool> Dictionary::getBool(std::string_view key) const {
  const Value* v = find(key);
  return v ? v->asBool() : std::nullopt;
}

const std::string* Dictionary::getString(std::string_view key) const {
  const Value* v = find(key);
  return v ? v->asString() : nullptr;
}

const Bytes* Dictionary::getBytes(std::string_view key) const {
  const Value* v = find(key);
  return v ? v->asBytes() : nullptr;
}

const List* Dictionary::getList(std::string_view key) const {
  const Value* v = find(key);
  return v ? v->asList() : nullptr;
}

const Dictionary* Dictionary::getDictionary(std::string_view key) const {
  const Value* v = find(key);
  return v ? v->asDictionary() : nullptr;
}

}  // namespace platform
