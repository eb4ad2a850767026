#pragma once

// The spdlog side of platform/Log.h: how records look and the coloured
// console. Only the logging facility includes this header.

#include <spdlog/common.h>
#include <spdlog/formatter.h>
#include <spdlog/sinks/sink.h>

#include <cstdio>
#include <memory>
#include <string_view>

namespace platform::log {

// Errors red, warnings yellow, verbose records in RGB 218/144/84; info plain.
inline constexpr std::string_view kErrorColour = "\033[31m";
inline constexpr std::string_view kWarningColour = "\033[33m";
inline constexpr std::string_view kVerboseColour = "\033[38;2;218;144;84m";

// The spdlog level a record flag is written at (verbose is spdlog's debug).
spdlog::level::level_enum levelForFlag(int flag);

// "2024-01-31 09:30:00.123 4711 WARN JQQuoteHandler.cpp:88 decode: message"
std::unique_ptr<spdlog::formatter> makeRecordFormatter();

// A console logger writing to `target` (stderr in the program). With
// color_mode::automatic, colours are used only when the target is a terminal.
std::shared_ptr<spdlog::sinks::sink> makeConsoleSink(FILE* target, spdlog::color_mode mode);

}  // namespace platform::log
