#pragma once

// Small property lists kept by key in the documents folder: the file of a
// key is the key followed by ".plist". Collections are JSON-model values
// (arrays and string-keyed maps of numbers, texts, bytes...) stored in our
// keyed-archive format; the avatar of the current user is stored as raw bytes.
//
// A key naming another folder ("a/b", "..") is refused: the files stay
// directly in the documents folder.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/Disk.h"

class JWFiles {
 public:
  static std::string dataFilePathForKey(std::string_view key);

  // Replace the key's file atomically, written through `disk` (the data
  // folder's: the caller hands it); false when the key is refused, the value
  // is not of the named kind, or the write fails (the old file stays).
  static bool setArray(const nlohmann::json& array, std::string_view key,
                       const platform::Disk& disk = *platform::Disk::system());
  static bool setDic(const nlohmann::json& dictionary, std::string_view key,
                     const platform::Disk& disk = *platform::Disk::system());

  // nullopt when there is no file, it cannot be read, or it holds another kind.
  static std::optional<nlohmann::json> getArrayForKey(std::string_view key);
  static std::optional<nlohmann::json> getDicForKey(std::string_view key);

  // The avatar of the current user, whose ID the caller gives, in the file
  // "<userID>.avatorData.plist".
  static bool setAvatarDataForCurrenAccount(const std::vector<uint8_t>& data, uint64_t userID,
                                            const platform::Disk& disk = *platform::Disk::system());
  static std::optional<std::vector<uint8_t>> getAvatorDataForCurrentAccount(uint64_t userID);
};
