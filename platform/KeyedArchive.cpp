/*
 * Turns named values, plain JSON data and coded objects into one tree of JSON nodes and stores it
 * as CBOR under a small header, then reads it back. Writing collects nodes by key in an archiver,
 * with a nested archiver for a coded object's own fields. Reading checks the header, hands the
 * keyed part to an unarchiver, and rebuilds objects through factories looked up by class name in a
 * process-wide registry. A class must therefore be registered before its objects are decoded.
 * Unreadable data gives an empty result or a default, mostly with a log line.
 */
#include "platform/KeyedArchive.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <mutex>
#include <system_error>
#include <unordered_map>

#include "platform/AtomicFile.h"
#include "platform/CborCodec.h"
#include "platform/Log.h"
#include "platform/NumberConversion.h"

namespace platform {

namespace {

using Json = nlohmann::json;

// Reserved member names: a node holding $class is not an ordinary map, and its content sits under
// $keys. The class name $dict marks plain data that had to be wrapped.
constexpr std::string_view kClass = "$class";
constexpr std::string_view kKeys = "$keys";
constexpr std::string_view kWrappedMap = "$dict";
constexpr std::string_view kArchiverName = "quelmo.keyed";
constexpr int kVersion = 1;

struct Registry {
  std::mutex mutex;
  std::unordered_map<std::string, KeyedUnarchiver::Factory> factories;
};
// Created on first use and never destroyed, so classes can register during static initialisation
// and lookups still work while the process exits.
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

// Returns a copy so the factory runs after the lock is released. A factory that decodes nested
// objects comes back here, and would deadlock on this non-recursive mutex if it were still held.
KeyedUnarchiver::Factory factoryFor(const std::string& name) {
  std::lock_guard lock(registry().mutex);
  const auto it = registry().factories.find(name);
  return it == registry().factories.end() ? nullptr : it->second;
}

// Only the part below the depth bound is lost: it becomes null and the rest of the value is still
// archived.
Json plainToNode(const Json& value, std::size_t depth) {
  if (depth > kMaxCborDepth) {
    LOG_WARN("value nested deeper than {} levels is archived as null", kMaxCborDepth);
    return nullptr;
  }
  if (value.is_object()) {
    Json map = Json::object();
    for (const auto& [key, element] : value.items()) map[key] = plainToNode(element, depth + 1);
    // Children are converted first, so a map at any level that happens to use $class is wrapped on
    // its own.
    return KeyedArchiver::wrapMapIfNeeded(std::move(map));
  }
  if (value.is_array()) {
    Json array = Json::array();
    for (const auto& element : value) array.push_back(plainToNode(element, depth + 1));
    return array;
  }
  if (value.is_discarded()) return nullptr;
  return value;
}

// All or nothing, unlike plainToNode: one coded object or one too deep element anywhere inside
// makes the whole value unreadable, so a caller never gets a partial copy.
std::optional<Json> nodeToPlain(const Json& node, std::size_t depth) {
  if (depth > kMaxCborDepth) return std::nullopt;
  if (node.is_object()) {
    const Json* map = KeyedUnarchiver::mapFromNode(node);
    if (!map) return std::nullopt;  // an object, not plain data
    Json out = Json::object();
    for (const auto& [key, element] : map->items()) {
      auto plain = nodeToPlain(element, depth + 1);
      if (!plain) return std::nullopt;
      out[key] = std::move(*plain);
    }
    return out;
  }
  if (node.is_array()) {
    Json out = Json::array();
    for (const auto& element : node) {
      auto plain = nodeToPlain(element, depth + 1);
      if (!plain) return std::nullopt;
      out.push_back(std::move(*plain));
    }
    return out;
  }
  return node;
}

// Lenient reading for the integer and bool decoders: booleans count as 1 or 0, and strings,
// containers and bytes read as 0 instead of throwing.
std::int64_t toInt64(const Json& v) {
  if (v.is_number_unsigned()) return static_cast<std::int64_t>(v.get<std::uint64_t>());
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_number_float()) return saturatingInt64(v.get<double>());
  return 0;
}

}  // namespace

// --- KeyedArchiver

void KeyedArchiver::encodeBool(bool value, std::string_view key) { encodeNode(Node(value), key); }
void KeyedArchiver::encodeInt32(std::int32_t value, std::string_view key) { encodeNode(Node(value), key); }
void KeyedArchiver::encodeInt64(std::int64_t value, std::string_view key) { encodeNode(Node(value), key); }
void KeyedArchiver::encodeDouble(double value, std::string_view key) { encodeNode(Node(value), key); }
void KeyedArchiver::encodeString(std::string_view value, std::string_view key) {
  encodeNode(Node(std::string(value)), key);
}
void KeyedArchiver::encodeBytes(std::span<const std::uint8_t> value, std::string_view key) {
  // Stored as a binary node, not an array of numbers, because decodeBytesForKey accepts nothing
  // else.
  encodeNode(Node::binary(std::vector<std::uint8_t>(value.begin(), value.end())), key);
}
void KeyedArchiver::encodeValue(const nlohmann::json& value, std::string_view key) {
  encodeNode(nodeForValue(value), key);
}
void KeyedArchiver::encodeObject(const KeyedCoding* object, std::string_view key) {
  // A null object writes no entry, so its key later reads as absent.
  if (object) encodeNode(nodeForObject(*object), key);
}
// Encoding the same key twice keeps the last node.
void KeyedArchiver::encodeNode(Node node, std::string_view key) { keys_[std::string(key)] = std::move(node); }

// The inner archiver gives the object a key space of its own, so its field names cannot clash with
// those of the object around it. Nested objects recurse through encodeObject.
KeyedArchiver::Node KeyedArchiver::nodeForObject(const KeyedCoding& object) {
  KeyedArchiver inner;
  object.encodeWithCoder(inner);
  Node node = Node::object();
  node[std::string(kClass)] = object.archiveClassName();
  node[std::string(kKeys)] = std::move(inner.keys_);
  return node;
}

KeyedArchiver::Node KeyedArchiver::nodeForValue(const nlohmann::json& value) { return plainToNode(value, 0); }

// Keeps user data from being mistaken for a coded object: {"$class":"x","a":1} becomes
// {"$class":"$dict","$keys":{"$class":"x","a":1}}, which mapFromNode undoes. Other nodes pass
// unchanged.
KeyedArchiver::Node KeyedArchiver::wrapMapIfNeeded(Node map) {
  if (!map.is_object() || !map.contains(kClass)) return map;
  Node wrapped = Node::object();
  wrapped[std::string(kClass)] = kWrappedMap;
  wrapped[std::string(kKeys)] = std::move(map);
  return wrapped;
}

// --- KeyedUnarchiver

void KeyedUnarchiver::registerClass(const std::string& className, Factory factory) {
  std::lock_guard lock(registry().mutex);
  // Registering a name again replaces its earlier factory.
  registry().factories[className] = std::move(factory);
}

KeyedUnarchiver::KeyedUnarchiver(Node keys) : keys_(keys.is_object() ? std::move(keys) : Node::object()) {}

// A stored null counts as absent, so the decoders cannot tell the two apart. The pointer refers
// into keys_ and lives no longer than this unarchiver.
const KeyedUnarchiver::Node* KeyedUnarchiver::nodeForKey(std::string_view key) const {
  const auto it = keys_.find(key);
  return it == keys_.end() || it->is_null() ? nullptr : &*it;
}

bool KeyedUnarchiver::containsValueForKey(std::string_view key) const { return nodeForKey(key) != nullptr; }

bool KeyedUnarchiver::decodeBoolForKey(std::string_view key) const {
  const Node* v = nodeForKey(key);
  if (!v) return false;
  // Compared as a double, since 0.5 must read as true and could become 0 on the way through an
  // integer.
  if (v->is_number_float()) return v->get<double>() != 0.0;
  return toInt64(*v) != 0;
}

std::int32_t KeyedUnarchiver::decodeInt32ForKey(std::string_view key) const {
  // Keeps the low 32 bits: 4294967297 reads as 1.
  return static_cast<std::int32_t>(decodeInt64ForKey(key));
}

std::int64_t KeyedUnarchiver::decodeInt64ForKey(std::string_view key) const {
  const Node* v = nodeForKey(key);
  return v ? toInt64(*v) : 0;
}

double KeyedUnarchiver::decodeDoubleForKey(std::string_view key) const {
  const Node* v = nodeForKey(key);
  // Integers are accepted too, so a stored 3 reads as 3.0, but a boolean gives 0.0 here.
  return v && v->is_number() ? v->get<double>() : 0.0;
}

std::optional<std::string> KeyedUnarchiver::decodeStringForKey(std::string_view key) const {
  const Node* v = nodeForKey(key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::optional<KeyedUnarchiver::Bytes> KeyedUnarchiver::decodeBytesForKey(std::string_view key) const {
  const Node* v = nodeForKey(key);
  if (!v || !v->is_binary()) return std::nullopt;
  return Bytes(v->get_binary().begin(), v->get_binary().end());
}

std::optional<nlohmann::json> KeyedUnarchiver::decodeValueForKey(std::string_view key) const {
  const Node* v = nodeForKey(key);
  return v ? valueFromNode(*v) : std::nullopt;
}

// Gives the node itself when it has no $class, the inner map when it is a $dict wrapper, and null
// for a coded object. The result points into `node`.
const KeyedUnarchiver::Node* KeyedUnarchiver::mapFromNode(const Node& node) {
  if (!node.is_object()) return nullptr;
  const auto cls = node.find(kClass);
  if (cls == node.end()) return &node;
  const auto keys = node.find(kKeys);
  if (*cls == kWrappedMap && keys != node.end() && keys->is_object()) return &*keys;
  return nullptr;
}

std::shared_ptr<KeyedCoding> KeyedUnarchiver::objectFromNode(const Node& node) {
  if (!node.is_object()) return nullptr;
  const auto cls = node.find(kClass);
  const auto keys = node.find(kKeys);
  if (cls == node.end() || !cls->is_string() || keys == node.end() || !keys->is_object()) return nullptr;
  const auto& name = cls->get_ref<const std::string&>();
  // A wrapped map is plain data and has no factory; valueFromNode reads it.
  if (name == kWrappedMap) return nullptr;
  const auto factory = factoryFor(name);
  if (!factory) {
    LOG_WARN("archived object of unknown class {} dropped", name);
    return nullptr;
  }
  KeyedUnarchiver coder(*keys);
  // A factory that throws a standard exception costs only this object; the caller sees null, as
  // for an unknown class.
  try {
    return factory(coder);
  } catch (const std::exception& e) {
    LOG_WARN("archived object of class {} unreadable: {}", name, e.what());
    return nullptr;
  }
}

std::optional<nlohmann::json> KeyedUnarchiver::valueFromNode(const Node& node) { return nodeToPlain(node, 0); }

// --- KeyedArchive

KeyedArchive::Bytes KeyedArchive::archivedData(const KeyedArchiver& archiver) {
  Json top = Json::object();
  top["$archiver"] = kArchiverName;
  top["$version"] = kVersion;
  top["$top"] = archiver.keys();
  return encodeCbor(top);
}

std::optional<KeyedUnarchiver> KeyedArchive::unarchiver(std::span<const std::uint8_t> data) {
  std::string error;
  auto top = decodeCbor(data, &error);
  if (!top) {
    LOG_WARN("keyed archive of {} bytes unreadable: {}", data.size(), error);
    return std::nullopt;
  }
  // On a value that is not an object, find returns end(), so these lookups may precede the
  // is_object test. The condition below checks each iterator before dereferencing it.
  const auto archiver = top->find("$archiver");
  const auto version = top->find("$version");
  const auto keys = top->find("$top");
  if (!top->is_object() || archiver == top->end() || *archiver != kArchiverName || version == top->end() ||
      !version->is_number_integer() || *version != kVersion || keys == top->end() || !keys->is_object()) {
    LOG_WARN("data of {} bytes is not a keyed archive of ours", data.size());
    return std::nullopt;
  }
  return KeyedUnarchiver(std::move(*keys));
}

bool KeyedArchive::writeToFile(const KeyedArchiver& archiver, const std::filesystem::path& path, const Disk& disk) {
  std::string error;
  if (writeFileAtomically(path, archivedData(archiver), &error, disk)) return true;
  LOG_ERROR("cannot write archive: {}", error);
  return false;
}

std::optional<KeyedUnarchiver> KeyedArchive::unarchiverForFile(const std::filesystem::path& path) {
  std::error_code ec;
  // A file that does not exist is reported as absent without a log line, unlike one that cannot be
  // read or decoded. The error_code overload keeps a failing check from throwing; it then also
  // counts as absent.
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  std::string error;
  const auto bytes = readWholeFile(path, kMaxFileBytes, &error);
  if (!bytes) {
    LOG_WARN("cannot read archive: {}", error);
    return std::nullopt;
  }
  auto coder = unarchiver(*bytes);
  if (!coder) LOG_WARN("archive {} is damaged; read as absent", path.string());
  return coder;
}

KeyedArchive::Bytes KeyedArchive::archivedDataWithRootObject(const KeyedCoding& root) {
  KeyedArchiver archiver;
  // Root objects and root values share kRootKey, the key the unarchiveValue functions read.
  archiver.encodeObject(&root, kRootKey);
  return archivedData(archiver);
}

KeyedArchive::Bytes KeyedArchive::archivedDataWithRootValue(const nlohmann::json& root) {
  KeyedArchiver archiver;
  archiver.encodeValue(root, kRootKey);
  return archivedData(archiver);
}

bool KeyedArchive::archiveRootObject(const KeyedCoding& root, const std::filesystem::path& path, const Disk& disk) {
  KeyedArchiver archiver;
  archiver.encodeObject(&root, kRootKey);
  return writeToFile(archiver, path, disk);
}

bool KeyedArchive::archiveRootValue(const nlohmann::json& root, const std::filesystem::path& path, const Disk& disk) {
  KeyedArchiver archiver;
  archiver.encodeValue(root, kRootKey);
  return writeToFile(archiver, path, disk);
}

std::optional<nlohmann::json> KeyedArchive::unarchiveValue(std::span<const std::uint8_t> data) {
  auto coder = unarchiver(data);
  // An archive whose root is a coded object gives nullopt here, because valueFromNode accepts
  // plain data only.
  return coder ? coder->decodeValueForKey(kRootKey) : std::nullopt;
}

std::optional<nlohmann::json> KeyedArchive::unarchiveValueWithFile(const std::filesystem::path& path) {
  auto coder = unarchiverForFile(path);
  return coder ? coder->decodeValueForKey(kRootKey) : std::nullopt;
}

}  // namespace platform
