#pragma once

// Whole-file reads and writes. A write goes to a temporary file in the same
// folder, is synced to disk and then renamed over the target, so a reader (or
// a crash) only ever sees the old content or the new, never half a file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Replaces `path` with `data`; the new file is 0600, missing parent folders
// are created 0700. On failure the
// previous file (if any) is untouched, no temporary file is left behind, and
// `error` (when given) receives a description.
bool writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                         std::string* error = nullptr);
bool writeFileAtomically(const std::filesystem::path& path, std::string_view data,
                         std::string* error = nullptr);

// Told of every write above, on the writing thread: the path and 0, or the
// errno of the step that failed (ENOSPC for a full disk). One observer for
// the process; set it before the writers start.
using WriteObserver = std::function<void(const std::filesystem::path& path, int errorNumber)>;
void setWriteObserver(WriteObserver observer);

// Tests: the errno (ENOSPC, say) with which a write to `path` fails, as if
// the disk had refused it; 0 lets the write through. Nothing by default.
void setWriteFaultForTesting(std::function<int(const std::filesystem::path& path)> fault);

// Reads a whole regular file of at most `maxBytes` bytes. A missing file, a
// read error or a file larger than the cap gives std::nullopt (and `error`).
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::filesystem::path& path,
                                                       std::size_t maxBytes,
                                                       std::string* error = nullptr);

}  // namespace platform
