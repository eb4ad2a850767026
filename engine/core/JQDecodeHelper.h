#pragma once

#include <optional>
#include <string>

#include "engine/wire/util_byteios_net.h"

// Shared pieces of reply decoding.
class JQDecodeHelper {
 public:
  // Reads a str8 (u8 length, then that many bytes). Nothing when the bytes
  // are not valid UTF-8; an empty string when the cursor had already failed
  // or fails on this read (the caller tests the cursor's ok flag).
  static std::optional<std::string> decodeString(util_byteios_net& cursor);
};
