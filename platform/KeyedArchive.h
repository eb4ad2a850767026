#pragma once

// Keyed archives: objects that encode themselves as named values, stored in
// our own format and read back through factories registered by class name.
//
// Format: a CBOR map {"$archiver": "quelmo.keyed", "$version": 1, "$top": keys}.
// `keys` maps each key to a node. Plain values (bool, integers, double, text,
// byte strings, arrays, string-keyed maps) are stored as CBOR values; an
// object is the map {"$class": name, "$keys": keys}. A plain map that itself
// holds the key "$class" is wrapped as the object class "$dict", so nothing
// plain is ever taken for an object. Files are written atomically; damaged,
// truncated or foreign input reads as absent, never crashes.

#include "platform/Disk.h"
#include "platform/KeyedCoding.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class KeyedArchiver {
 public:
  using Node = nlohmann::json;
  using Bytes = std::vector<std::uint8_t>;

  void encodeBool(bool value, std::string_view key);
  void encodeInt32(std::int32_t value, std::string_view key);
  void encodeInt64(std::int64_t value, std::string_view key);
  void encodeInteger(std::int64_t value, std::string_view key) { encodeInt64(value, key); }
  void encodeDouble(double value, std::string_view key);
  void encodeString(std::string_view value, std::string_view key);
  void encodeBytes(std::span<const std::uint8_t> value, std::string_view key);
  // A plain property-list value (numbers keep their signedness).
  void encodeValue(const nlohmann::json& value, std::string_view key);
  // A null object encodes nothing, so it decodes as absent.
  void encodeObject(const KeyedCoding* object, std::string_view key);
  template <class T>
  void encodeObject(const std::shared_ptr<T>& object, std::string_view key) {
    encodeObject(static_cast<const KeyedCoding*>(object.get()), key);
  }
  // An array of objects; null entries are not allowed and are skipped.
  template <class T>
  void encodeObjects(const std::vector<std::shared_ptr<T>>& objects, std::string_view key) {
    Node array = Node::array();
    for (const auto& object : objects)
      if (object) array.push_back(nodeForObject(*object));
    encodeNode(std::move(array), key);
  }
  // A map of objects by text key.
  template <class T>
  void encodeObjectDictionary(const std::map<std::string, std::shared_ptr<T>>& objects, std::string_view key) {
    Node map = Node::object();
    for (const auto& [name, object] : objects)
      if (object) map[name] = nodeForObject(*object);
    encodeNode(wrapMapIfNeeded(std::move(map)), key);
  }

  // For shapes the helpers above do not cover: build nodes with these.
  void encodeNode(Node node, std::string_view key);
  static Node nodeForObject(const KeyedCoding& object);
  static Node nodeForValue(const nlohmann::json& value);
  // Makes a map of nodes safe to store (see the format note above).
  static Node wrapMapIfNeeded(Node map);

  const Node& keys() const { return keys_; }

 private:
  Node keys_ = Node::object();
};

class KeyedUnarchiver {
 public:
  using Node = nlohmann::json;
  using Bytes = std::vector<std::uint8_t>;
  // Builds an object from its keys (the class's initWithCoder); nullptr refuses.
  using Factory = std::function<std::shared_ptr<KeyedCoding>(KeyedUnarchiver& coder)>;

  static void registerClass(const std::string& className, Factory factory);

  // `keys` must be a map; anything else reads as empty.
  explicit KeyedUnarchiver(Node keys);

  bool containsValueForKey(std::string_view key) const;
  // Absent or unfit values give false / 0 / nullopt.
  bool decodeBoolForKey(std::string_view key) const;
  std::int32_t decodeInt32ForKey(std::string_view key) const;
  std::int64_t decodeInt64ForKey(std::string_view key) const;
  std::int64_t decodeIntegerForKey(std::string_view key) const { return decodeInt64ForKey(key); }
  double decodeDoubleForKey(std::string_view key) const;
  std::optional<std::string> decodeStringForKey(std::string_view key) const;
  std::optional<Bytes> decodeBytesForKey(std::string_view key) const;
  // A plain value; nullopt when absent or when it holds objects.
  std::optional<nlohmann::json> decodeValueForKey(std::string_view key) const;

  // nullptr when absent, damaged, of an unknown class or not a T.
  template <class T>
  std::shared_ptr<T> decodeObjectForKey(std::string_view key) const {
    const Node* node = nodeForKey(key);
    return node ? std::dynamic_pointer_cast<T>(objectFromNode(*node)) : nullptr;
  }
  // nullopt when absent or when any element is not a decodable T.
  template <class T>
  std::optional<std::vector<std::shared_ptr<T>>> decodeObjectsForKey(std::string_view key) const {
    const Node* node = nodeForKey(key);
    return node ? objectsFromNode<T>(*node) : std::nullopt;
  }
  template <class T>
  std::optional<std::map<std::string, std::shared_ptr<T>>> decodeObjectDictionaryForKey(std::string_view key) const {
    const Node* node = nodeForKey(key);
    if (!node) return std::nullopt;
    const Node* map = mapFromNode(*node);
    if (!map) return std::nullopt;
    std::map<std::string, std::shared_ptr<T>> out;
    for (const auto& [name, element] : map->items()) {
      auto object = std::dynamic_pointer_cast<T>(objectFromNode(element));
      if (!object) return std::nullopt;
      out.emplace(name, std::move(object));
    }
    return out;
  }

  const Node* nodeForKey(std::string_view key) const;
  static std::shared_ptr<KeyedCoding> objectFromNode(const Node& node);
  static std::optional<nlohmann::json> valueFromNode(const Node& node);
  // The map inside a (possibly wrapped) map node; nullptr when not a map.
  static const Node* mapFromNode(const Node& node);
  template <class T>
  static std::optional<std::vector<std::shared_ptr<T>>> objectsFromNode(const Node& node) {
    if (!node.is_array()) return std::nullopt;
    std::vector<std::shared_ptr<T>> out;
    out.reserve(node.size());
    for (const auto& element : node) {
      auto object = std::dynamic_pointer_cast<T>(objectFromNode(element));
      if (!object) return std::nullopt;
      out.push_back(std::move(object));
    }
    return out;
  }

 private:
  Node keys_;
};

// Whole archives as bytes and files. The root is stored under the key "root".
class KeyedArchive {
 public:
  using Bytes = std::vector<std::uint8_t>;
  static constexpr std::size_t kMaxFileBytes = 64u << 20;

  static Bytes archivedData(const KeyedArchiver& archiver);
  // nullopt for damaged, truncated or foreign data.
  static std::optional<KeyedUnarchiver> unarchiver(std::span<const std::uint8_t> data);
  // Written atomically through `disk`, the one the file's owner writes to.
  static bool writeToFile(const KeyedArchiver& archiver, const std::filesystem::path& path, const Disk& disk);
  // nullopt for a missing, oversized or damaged file.
  static std::optional<KeyedUnarchiver> unarchiverForFile(const std::filesystem::path& path);

  static Bytes archivedDataWithRootObject(const KeyedCoding& root);
  template <class T>
  static Bytes archivedDataWithRootObjects(const std::vector<std::shared_ptr<T>>& root) {
    KeyedArchiver archiver;
    archiver.encodeObjects(root, kRootKey);
    return archivedData(archiver);
  }
  static Bytes archivedDataWithRootValue(const nlohmann::json& root);

  static bool archiveRootObject(const KeyedCoding& root, const std::filesystem::path& path, const Disk& disk);
  template <class T>
  static bool archiveRootObjects(const std::vector<std::shared_ptr<T>>& root, const std::filesystem::path& path,
                                 const Disk& disk) {
    KeyedArchiver archiver;
    archiver.encodeObjects(root, kRootKey);
    return writeToFile(archiver, path, disk);
  }
  static bool archiveRootValue(const nlohmann::json& root, const std::filesystem::path& path, const Disk& disk);

  template <class T>
  static std::shared_ptr<T> unarchiveObject(std::span<const std::uint8_t> data) {
    auto coder = unarchiver(data);
    return coder ? coder->decodeObjectForKey<T>(kRootKey) : nullptr;
  }
  template <class T>
  static std::optional<std::vector<std::shared_ptr<T>>> unarchiveObjects(std::span<const std::uint8_t> data) {
    auto coder = unarchiver(data);
    return coder ? coder->decodeObjectsForKey<T>(kRootKey) : std::nullopt;
  }
  static std::optional<nlohmann::json> unarchiveValue(std::span<const std::uint8_t> data);

  template <class T>
  static std::shared_ptr<T> unarchiveObjectWithFile(const std::filesystem::path& path) {
    auto coder = unarchiverForFile(path);
    return coder ? coder->decodeObjectForKey<T>(kRootKey) : nullptr;
  }
  template <class T>
  static std::optional<std::vector<std::shared_ptr<T>>> unarchiveObjectsWithFile(const std::filesystem::path& path) {
    auto coder = unarchiverForFile(path);
    return coder ? coder->decodeObjectsForKey<T>(kRootKey) : std::nullopt;
  }
  static std::optional<nlohmann::json> unarchiveValueWithFile(const std::filesystem::path& path);

  static constexpr std::string_view kRootKey = "root";
};

}  // namespace platform
