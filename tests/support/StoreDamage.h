#pragma once

// The damages a file of the data folder meets, for the store tables: cut to
// nothing, cut in half, 64 random bytes over its middle, a folder in its
// place, and a path that cannot be opened. Tests run as root, whom a mode of
// 000 does not stop, so "cannot be opened" is a link to itself: every open
// fails (ELOOP), for root too.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace testsupport {

enum class Damage { kEmpty, kHalf, kRandomMiddle, kFolder, kUnopenable };

inline const std::vector<Damage>& allDamages() {
  static const std::vector<Damage> all = {Damage::kEmpty, Damage::kHalf, Damage::kRandomMiddle, Damage::kFolder,
                                          Damage::kUnopenable};
  return all;
}

inline const char* damageName(Damage d) {
  switch (d) {
    case Damage::kEmpty: return "empty";
    case Damage::kHalf: return "half";
    case Damage::kRandomMiddle: return "64 random bytes in the middle";
    case Damage::kFolder: return "a folder in its place";
    case Damage::kUnopenable: return "cannot be opened";
  }
  return "?";
}

// Damages `file` (which must exist); a database's companions go with a
// folder or a link put in its place.
inline void damageFile(const std::filesystem::path& file, Damage damage) {
  namespace fs = std::filesystem;
  ASSERT_TRUE(fs::is_regular_file(file)) << file;
  const auto size = fs::file_size(file);
  switch (damage) {
    case Damage::kEmpty: fs::resize_file(file, 0); break;
    case Damage::kHalf: fs::resize_file(file, size / 2); break;
    case Damage::kRandomMiddle: {
      std::mt19937 random(20240601);
      std::string bytes(64, '\0');
      for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
      std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
      out.seekp(static_cast<std::streamoff>(size > 64 ? size / 2 - 32 : 0));
      out.write(bytes.data(), static_cast<std::streamsize>(std::min<std::uintmax_t>(64, size)));
      break;
    }
    case Damage::kFolder:
    case Damage::kUnopenable: {
      std::error_code ec;
      fs::remove(file);
      for (const char* suffix : {"-wal", "-shm", "-journal"}) fs::remove(file.string() + suffix, ec);
      if (damage == Damage::kFolder) {
        fs::create_directory(file);
        std::ofstream(file / "kept") << "not ours to delete";
      } else {
        fs::create_symlink(file.filename(), file);
      }
      break;
    }
  }
}

inline std::vector<std::uint8_t> fileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace testsupport
