#pragma once

// Whole-file reads and writes. A write goes to a temporary file in the same
// folder, is synced to disk and then renamed over the target, so a reader (or
// a crash) only ever sees the old content or the new, never half a file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Disk.h"

namespace platform {

// Replaces `path` with `data`, written through `disk`; the new file is 0600,
// missing parent folders are created 0700. On failure the previous file (if
// any) is untouched, no temporary file is left behind, and `error` (when
// given) receives a description.
bool writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                         std::string* error = nullptr, const Disk& disk = *Disk::system());
bool writeFileAtomically(const std::filesystem::path& path, std::string_view data, std::string* error = nullptr,
                         const Disk& disk = *Disk::system());

// Told of every write above, on the writing thread: the path and 0, or the
// errno of the step that failed (ENOSPC for a full disk). One observer for
// the process; set it before the writers start.
using WriteObserver = std::function<void(const std::filesystem::path& path, int errorNumber)>;
void setWriteObserver(WriteObserver observer);

// Reads a whole regular file of at most `maxBytes` bytes. A missing file, a
// read error or a file larger than the cap gives std::nullopt (and `error`).
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::filesystem::path& path,
                                                       std::size_t maxBytes,
                                                       std::string* error = nullptr);

}  // namespace platform
