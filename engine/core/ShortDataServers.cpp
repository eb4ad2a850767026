/*
 * Reads the hosts and port of the short-data servers out of JSON settings text. load goes through
 * the search paths in order and hands the text of a candidate file to parse, which starts from the
 * class defaults, overwrites what the JSON gives and rejects the whole text at the first bad
 * value. The first file that parses wins, so a rejected file does not stop the search, and the
 * defaults come back when none is accepted.
 */
#include "engine/core/ShortDataServers.h"

#include "engine/core/JQServerConfig.h"
#include "platform/JsonInput.h"
#include "platform/Log.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr std::uintmax_t kMaxServersFileBytes = 1u << 20;

bool readHost(const nlohmann::json& environment, const char* name, std::string& out, std::string* error) {
  if (!environment.is_object()) {
    if (error) *error = std::string(name) + " must be an object";
    return false;
  }
  auto it = environment.find("shortDataServer");
  if (it == environment.end()) return true;
  if (!it->is_string() || it->get<std::string>().empty()) {
    if (error) *error = std::string(name) + ".shortDataServer must be a non-empty string";
    return false;
  }
  out = it->get<std::string>();
  return true;
}

bool readPort(const nlohmann::json& node, uint16_t& out, std::string* error) {
  // The type test comes first, so a negative, fractional or quoted port is rejected before get
  // runs. The range test on 64 bits keeps the cast below lossless; 65537 would otherwise become 1.
  if (!node.is_number_unsigned() || node.get<uint64_t>() == 0 || node.get<uint64_t>() > 65535) {
    if (error) *error = "a port must be a number from 1 to 65535";
    return false;
  }
  out = static_cast<uint16_t>(node.get<uint64_t>());
  return true;
}

}  // namespace

std::optional<ShortDataServers> ShortDataServers::parse(std::string_view json, std::string* error) {
  const auto parsed = platform::jsonin::parseObject(json, error);
  if (!parsed) return std::nullopt;
  const auto& root = *parsed;
  ShortDataServers s;
  if (auto it = root.find("production"); it != root.end() && !readHost(*it, "production", s.productionHost, error))
    return std::nullopt;
  if (auto it = root.find("test"); it != root.end() && !readHost(*it, "test", s.testHost, error)) return std::nullopt;
  if (auto it = root.find("loginPort"); it != root.end() && !readPort(*it, s.port, error)) return std::nullopt;
  // Both keys write the same field, so this one must be read second: loginPort 9000 with
  // shortDataPort 9600 gives 9600.
  if (auto it = root.find("shortDataPort"); it != root.end() && !readPort(*it, s.port, error)) return std::nullopt;
  if (s.productionHost == s.testHost) {
    if (error) *error = "the short-data servers of the two environments must differ";
    return std::nullopt;
  }
  return s;
}

ShortDataServers ShortDataServers::load() {
  for (const auto& path : JQServerConfig::searchPaths()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxServersFileBytes) continue;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    if (auto parsed = parse(text.str(), &error)) return std::move(*parsed);
    LOG_ERROR("short-data servers of {} ignored: {}", path.string(), error);
  }
  return ShortDataServers();
}
