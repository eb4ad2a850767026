#pragma once

// Variant values and the string-keyed dictionary built from them: the payload
// of notifications (userInfo) and the new value of an observed change.
//
// Accessors never throw: a value of another type reads as std::nullopt (scalars)
// or nullptr (strings, bytes, lists, dictionaries, objects). Integers read
// exactly or not at all: an integer that does not fit the asked type is absent.
// Shared objects derive from platform::Object and come back through
// dynamic_pointer_cast, so an object is found under any of its bases.

#include "platform/Object.h"

#include <compare>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

class Value;
class Dictionary;
using List = std::vector<Value>;
using Bytes = std::vector<std::uint8_t>;

class Value {
 public:
  enum class Type { Null, Integer, Double, Bool, String, Bytes, Object, List, Dictionary };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : data_(b) {}
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  Value(T n) {
    if constexpr (std::is_signed_v<T>) {
      data_ = static_cast<std::int64_t>(n);
    } else if (static_cast<std::uint64_t>(n) <= static_cast<std::uint64_t>(kInt64Max)) {
      // One representation per number, so equal integers compare equal.
      data_ = static_cast<std::int64_t>(n);
    } else {
      data_ = static_cast<std::uint64_t>(n);
    }
  }
  template <std::floating_point T>
  Value(T d) : data_(static_cast<double>(d)) {}
  // An enumeration is its number (an unscoped one would otherwise convert
  // to bool).
  template <class T>
    requires std::is_enum_v<T>
  Value(T e) : Value(static_cast<std::underlying_type_t<T>>(e)) {}
  Value(const char* s) : data_(std::string(s ? s : "")) {}
  Value(std::string s) : data_(std::move(s)) {}
  Value(std::string_view s) : data_(std::string(s)) {}
  Value(Bytes b) : data_(std::move(b)) {}
  Value(List list);
  Value(Dictionary dict);
  // A null pointer makes a null value.
  template <class T>
    requires std::derived_from<T, Object>
  Value(std::shared_ptr<T> object) {
    if (object) data_ = std::shared_ptr<Object>(std::move(object));
  }

  Type type() const;
  bool isNull() const { return std::holds_alternative<std::monostate>(data_); }

  std::optional<std::int64_t> asInt64() const;
  std::optional<std::uint64_t> asUInt64() const;
  // Any integer type, present only when the stored integer fits it.
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  std::optional<T> asInteger() const;
  // Doubles, and integers converted to double.
  std::optional<double> asDouble() const;
  std::optional<bool> asBool() const;
  const std::string* asString() const;
  const Bytes* asBytes() const;
  const List* asList() const;
  const Dictionary* asDictionary() const;
  std::shared_ptr<Object> asObject() const;
  template <class T>
  std::shared_ptr<T> asObject() const {
    return std::dynamic_pointer_cast<T>(asObject());
  }

  // Deep for lists and dictionaries; objects compare by identity; integers by
  // number, whatever type they were made from.
  friend bool operator==(const Value& a, const Value& b);

 private:
  static constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

  // Lists and dictionaries are immutable once wrapped, so copies of a value
  // share them safely across threads.
  std::variant<std::monostate, std::int64_t, std::uint64_t, double, bool, std::string, Bytes,
               std::shared_ptr<Object>, std::shared_ptr<const List>, std::shared_ptr<const Dictionary>>
      data_;
};

class Dictionary {
 public:
  using Storage = std::map<std::string, Value, std::less<>>;
  using const_iterator = Storage::const_iterator;

  Dictionary() = default;
  Dictionary(std::initializer_list<Storage::value_type> entries) : entries_(entries) {}

  // Dictionaries keyed by numbers use the number's decimal text as the key.
  template <std::integral T>
  static std::string keyForNumber(T n) {
    return std::to_string(n);
  }

  void set(std::string key, Value value);
  bool remove(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  const Value* find(std::string_view key) const;
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }

  // Typed reads: absent for a missing key or a value of another type.
  std::optional<std::int64_t> getInt64(std::string_view key) const;
  std::optional<std::uint64_t> getUInt64(std::string_view key) const;
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  std::optional<T> getInteger(std::string_view key) const {
    const Value* v = find(key);
    return v ? v->asInteger<T>() : std::nullopt;
  }
  std::optional<double> getDouble(std::string_view key) const;
  std::optional<bool> getBool(std::string_view key) const;
  const std::string* getString(std::string_view key) const;
  const Bytes* getBytes(std::string_view key) const;
  const List* getList(std::string_view key) const;
  const Dictionary* getDictionary(std::string_view key) const;
  template <class T>
  std::shared_ptr<T> getObject(std::string_view key) const {
    const Value* v = find(key);
    return v ? v->asObject<T>() : nullptr;
  }

  friend bool operator==(const Dictionary& a, const Dictionary& b) { return a.entries_ == b.entries_; }

 private:
  Storage entries_;
};

template <std::integral T>
  requires(!std::same_as<T, bool>)
std::optional<T> Value::asInteger() const {
  if (const auto* s = std::get_if<std::int64_t>(&data_)) {
    if (std::in_range<T>(*s)) return static_cast<T>(*s);
  } else if (const auto* u = std::get_if<std::uint64_t>(&data_)) {
    if (std::in_range<T>(*u)) return static_cast<T>(*u);
  }
  return std::nullopt;
}

}  // namespace platform
