/*
 * Maps a key to one file in the documents folder and reads or writes it whole. Setters check the
 * kind of the value before anything touches the disk, and getters check it again after
 * unarchiving, because the file itself may hold either kind. The avatar shares the key check and
 * naming but bypasses the archive format.
 */
#include "engine/core/JWFiles.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include "engine/core/JQUserDefaults.h"
#include "platform/AtomicFile.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace {

// A key becomes a file name, so it must not climb out of the folder.
bool isUsableKey(std::string_view key) {
  // A NUL is refused too: system calls end a path there, so the name opened would differ from the
  // key.
  if (key.find('/') != std::string_view::npos || key.find('\0') != std::string_view::npos) return false;
  return key != "." && key != "..";
}

std::optional<std::filesystem::path> fileForKey(std::string_view key) {
  if (!isUsableKey(key)) {
    // The {:?} form escapes the key, which keeps a NUL or line break in it readable on one log
    // line.
    LOG_ERROR("refused file key {:?}", key);
    return std::nullopt;
  }
  return platform::documentsFolder() / (std::string(key) + ".plist");
}

bool writeCollection(const nlohmann::json& value, std::string_view key, const platform::Disk& disk) {
  const auto file = fileForKey(key);
  if (!file) return false;
  // The atomic replace makes removing the old file first unnecessary, and a
  // failed write then keeps the old content instead of losing it.
  if (!platform::KeyedArchive::archiveRootValue(value, *file, disk)) {
    LOG_ERROR("cannot write {}", file->string());
    return false;
  }
  return true;
}

std::optional<nlohmann::json> readCollection(std::string_view key) {
  const auto file = fileForKey(key);
  if (!file) return std::nullopt;
  return platform::KeyedArchive::unarchiveValueWithFile(*file);
}

// The spelling "avatorData" is part of the name on disk; changing it would lose sight of avatars
// already saved. User 42 gets "42.avatorData.plist".
std::string avatarKey(uint64_t userID) { return fmt::format("{}.avatorData", userID); }

}  // namespace

std::string JWFiles::dataFilePathForKey(std::string_view key) {
  return (platform::documentsFolder() / (std::string(key) + ".plist")).string();
}

bool JWFiles::setArray(const nlohmann::json& array, std::string_view key, const platform::Disk& disk) {
  if (!array.is_array()) {
    LOG_ERROR("not an array for file key \"{}\"", key);
    return false;
  }
  return writeCollection(array, key, disk);
}

bool JWFiles::setDic(const nlohmann::json& dictionary, std::string_view key, const platform::Disk& disk) {
  if (!dictionary.is_object()) {
    LOG_ERROR("not a dictionary for file key \"{}\"", key);
    return false;
  }
  return writeCollection(dictionary, key, disk);
}

std::optional<nlohmann::json> JWFiles::getArrayForKey(std::string_view key) {
  auto value = readCollection(key);
  // A dictionary stored under this key is reported like a missing file, so callers can use the
  // result as an array without checking.
  if (value && !value->is_array()) return std::nullopt;
  return value;
}

std::optional<nlohmann::json> JWFiles::getDicForKey(std::string_view key) {
  auto value = readCollection(key);
  if (value && !value->is_object()) return std::nullopt;
  return value;
}

bool JWFiles::setAvatarDataForCurrenAccount(const std::vector<uint8_t>& data, uint64_t userID,
                                            const platform::Disk& disk) {
  const auto file = fileForKey(avatarKey(userID));
  if (!file) return false;
  std::string error;
  // The bytes go out unarchived despite the ".plist" ending, so getDicForKey and getArrayForKey
  // are not the way to read them back.
  if (!platform::writeFileAtomically(*file, std::span<const uint8_t>(data), &error, disk)) {
    LOG_ERROR("cannot write avatar: {}", error);
    return false;
  }
  return true;
}

std::optional<std::vector<uint8_t>> JWFiles::getAvatorDataForCurrentAccount(uint64_t userID) {
  const auto file = fileForKey(avatarKey(userID));
  if (!file) return std::nullopt;
  std::error_code ec;
  // Having no avatar is an ordinary case and returns without a log line; the warning below is left
  // for a file that exists but cannot be read.
  if (!std::filesystem::exists(*file, ec)) return std::nullopt;
  std::string error;
  auto data = platform::readWholeFile(*file, platform::KeyedArchive::kMaxFileBytes, &error);
  if (!data) LOG_WARN("cannot read avatar: {}", error);
  return data;
}
