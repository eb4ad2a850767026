#pragma once

// A damaged file of the data folder is kept beside it, never deleted and
// never overwritten: it is renamed to "<name>.damaged-<n>", n one more than
// the copies already there, and only the newest kDamagedCopiesKept copies
// are kept. A database moves with its companions ("-wal", "-shm",
// "-journal"), which keep their suffix after the new name, so the copy still
// opens as it was.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

inline constexpr int kDamagedCopiesKept = 2;

// Moves what `path` names (a file, a folder or a link) aside, with each of
// its companions that exists, then removes the copies beyond the newest
// kDamagedCopiesKept. The new path, or nullopt (with `error`) when the rename
// failed; a missing `path` moves nothing and gives nullopt.
std::optional<std::filesystem::path> moveDamagedAside(const std::filesystem::path& path,
                                                      std::span<const char* const> companionSuffixes = {},
                                                      std::string* error = nullptr);

// The copies kept beside `path`, oldest first (companions not listed).
std::vector<std::filesystem::path> damagedCopies(const std::filesystem::path& path);

}  // namespace platform
