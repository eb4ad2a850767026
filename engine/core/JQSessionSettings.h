#pragma once

// The user's settings that live on the trade server: the keys, the first
// values a new user gets, and the wire form of an upload (1101) and of a
// settings body (1102 reply, 1103 push). Pure encoding and decoding; the
// trade session handler applies what arrives.

#include "engine/wire/util_byteios_net.h"
#include "platform/Value.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// JQUserSettingKey
enum JQUserSettingKey : uint16_t {
  JQUserSettingKeyGreenIncrease = 2002,
  JQUserSettingKey2101 = 2101,
  JQUserSettingKey2121 = 2121,
  JQUserSettingKeyInitialized = 2122,
  JQUserSettingKey2151 = 2151,
  JQUserSettingKey2156 = 2156,
  JQUserSettingKeyQuantityFavFirst = 2171,
  JQUserSettingKeyQuantityFavLast = 2175,
  JQUserSettingKeyPanelLayout = 15001,
  JQUserSettingKeyHKHistoryFirst = 40001,
  JQUserSettingKeyHKHistoryLast = 40008,
  JQUserSettingKeyUSHistoryFirst = 40011,
  JQUserSettingKeyUSHistoryLast = 40018,
};

inline constexpr const char* kJQNotifyGreenIncreaseChange = "kJQNotifyGreenIncreaseChange";
inline constexpr const char* kJQNotifyQuantityFavChange = "kJQNotifyQuantityFavChange";
inline constexpr const char* kJQNotifyPanelLayoutChange = "kJQNotifyPanelLayoutChange";

class JQSessionSettings {
 public:
  // The largest compressed panel layout one entry can carry.
  static constexpr size_t kMaxEntryBytes = 65535;
  // A downloaded layout may inflate to at most this many times its size.
  static constexpr size_t kMaxInflationRatio = 10;

  static bool isHKHistoryKey(uint16_t key) { return key >= JQUserSettingKeyHKHistoryFirst && key <= JQUserSettingKeyHKHistoryLast; }
  static bool isUSHistoryKey(uint16_t key) { return key >= JQUserSettingKeyUSHistoryFirst && key <= JQUserSettingKeyUSHistoryLast; }
  static bool isTextKey(uint16_t key) { return isHKHistoryKey(key) || isUSHistoryKey(key); }
  static bool isQuantityKey(uint16_t key) {
    return key >= JQUserSettingKeyQuantityFavFirst && key <= JQUserSettingKeyQuantityFavLast;
  }

  // The keys a download asks for, in order.
  static const std::vector<uint16_t>& downloadKeys();

  // One encoded upload entry (key, then the value bytes after the length).
  struct Entry {
    uint16_t key = 0;
    std::vector<uint8_t> value;
  };
  // Encodes each setting by its key: text, compressed data, or a u32. A
  // setting whose value cannot be carried (wrong type, a text over 65,535
  // bytes, a layout that compresses beyond 65,535 bytes) is logged and left
  // out; the others still go.
  static std::vector<Entry> encodeUpload(const std::map<uint16_t, platform::Value>& settings);
  // Writes user ID, count and entries.
  static void writeUpload(util_byteios_net& w, uint64_t userID, const std::vector<Entry>& entries);

  // One entry of a settings body as it arrived.
  struct Received {
    uint16_t key = 0;
    std::optional<std::string> text;              // history keys
    std::optional<std::vector<uint8_t>> layout;   // 15001, inflated
    std::optional<uint32_t> number;               // other keys of length 4
  };
  struct Body {
    std::vector<Received> entries;
    bool complete = true;  // false when the body ended before its count
  };
  // nullopt when the user ID cannot be read. Each entry is read by its
  // declared length; an entry of an unknown shape or a layout that does not
  // inflate is skipped by that length; a body cut short keeps the whole
  // entries before the cut.
  static std::optional<Body> readBody(util_byteios_net& r);

  // zlib inflation bounded by kMaxInflationRatio x the input; nullopt on any
  // failure or when the result would be larger.
  static std::optional<std::vector<uint8_t>> inflateLayout(const uint8_t* data, size_t length);
  static std::optional<std::vector<uint8_t>> deflateLayout(const std::vector<uint8_t>& plain);
};
