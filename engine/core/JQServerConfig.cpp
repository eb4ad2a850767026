/*
 * Builds the server configuration by laying a JSON file over built-in defaults. current prefers
 * the one held by the engine's settings and otherwise calls load, which walks searchPaths and
 * takes the first file that loadFile and parse accept. A rejected file is logged and the next one
 * tried; when none is accepted the defaults stand. parse is all or nothing, so one bad field
 * discards the whole file.
 */
#include "engine/core/JQServerConfig.h"

#include "engine/core/JQCurrentEngine.h"
#include "engine/core/JQServerSettings.h"
#include "platform/JsonInput.h"
#include "platform/Log.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>
#include <unistd.h>

namespace {

constexpr const char* kFileName = "servers.json";
// 1,048,576 bytes; a file of just this size is still read.
constexpr std::uintmax_t kMaxFileBytes = 1u << 20;
constexpr size_t kLoginServerCount = 3;

// Found through the running executable's link, so the search does not depend on the working
// directory. A failure gives an empty path, which leaves searchPaths without folders to try.
std::filesystem::path programFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

bool readHostList(const nlohmann::json& node, std::vector<std::string>& out, std::string* error) {
  if (!node.is_array() || node.empty()) {
    if (error) *error = "a login server list must be a non-empty array of host names";
    return false;
  }
  // Collected apart so that `out` changes only once each entry has passed.
  std::vector<std::string> hosts;
  for (const auto& h : node) {
    if (!h.is_string() || h.get<std::string>().empty()) {
      if (error) *error = "a login server must be a non-empty string";
      return false;
    }
    hosts.push_back(h.get<std::string>());
  }
  out = std::move(hosts);
  return true;
}

}  // namespace

std::vector<std::string> JQServerConfig::loginServers(bool production) const {
  // The single test host is repeated so that callers get a list here as well, as long as the
  // default production one.
  if (!production) return std::vector<std::string>(kLoginServerCount, testLoginServer);
  return productionLoginServers;
}

bool JQServerConfig::isStaffLogin(std::string_view loginName) const {
  for (const auto& domain : staffDomains) {
    // An empty domain would leave a bare "@" as the suffix and match a login that ends with it.
    if (domain.empty()) continue;
    // The "@" ties the match to the whole domain: b.c accepts a login ending in @b.c but not one
    // at a.b.c, which needs its own entry. The comparison is case-sensitive.
    const std::string suffix = "@" + domain;
    if (loginName.size() >= suffix.size() && loginName.substr(loginName.size() - suffix.size()) == suffix) return true;
  }
  return false;
}

// loginPort is not assigned here and keeps the initial value the class gives it.
JQServerConfig JQServerConfig::defaults() {
  JQServerConfig c;
  c.productionLoginServers = {"127.0.0.1", "127.0.0.1", "127.0.0.1"};
  c.testLoginServer = "127.0.0.1";
  c.staffDomains = {"quelmo.cn", "staff.quelmo.cn"};
  c.webHost = "http://127.0.0.1:8080";
  c.hongKongServicePhone = "+852-3896-5500";
  c.mainlandServicePhone = "400-820-6600";
  return c;
}

std::optional<JQServerConfig> JQServerConfig::parse(std::string_view json, std::string* error) {
  const auto parsed = platform::jsonin::parseObject(json, error);
  if (!parsed) return std::nullopt;
  const auto& root = *parsed;
  // Starting from the defaults makes each key optional: one that is absent keeps its built-in
  // value.
  JQServerConfig c = defaults();
  if (auto it = root.find("loginPort"); it != root.end()) {
    // Negative, fractional and quoted numbers fail the type test. The range is checked at 64 bits,
    // before the cast, since 65536 would narrow to 0.
    if (!it->is_number_unsigned() || it->get<uint64_t>() == 0 || it->get<uint64_t>() > 65535) {
      if (error) *error = "loginPort must be a port number from 1 to 65535";
      return std::nullopt;
    }
    c.loginPort = static_cast<uint16_t>(it->get<uint64_t>());
  }
  if (auto it = root.find("production"); it != root.end()) {
    if (!it->is_object()) {
      if (error) *error = "production must be an object";
      return std::nullopt;
    }
    if (auto hosts = it->find("loginServers"); hosts != it->end()) {
      // readHostList has already set the error text when it returns false.
      if (!readHostList(*hosts, c.productionLoginServers, error)) return std::nullopt;
    }
  }
  if (auto it = root.find("test"); it != root.end()) {
    if (!it->is_object()) {
      if (error) *error = "test must be an object";
      return std::nullopt;
    }
    if (auto host = it->find("loginServer"); host != it->end()) {
      if (!host->is_string() || host->get<std::string>().empty()) {
        if (error) *error = "test.loginServer must be a non-empty string";
        return std::nullopt;
      }
      c.testLoginServer = host->get<std::string>();
    }
  }
  if (auto it = root.find("staffDomains"); it != root.end()) {
    if (!it->is_array()) {
      if (error) *error = "staffDomains must be an array of strings";
      return std::nullopt;
    }
    // A list in the file replaces the default domains instead of adding to them, so an empty array
    // means no login counts as staff.
    c.staffDomains.clear();
    for (const auto& d : *it) {
      if (!d.is_string()) {
        if (error) *error = "staffDomains must be an array of strings";
        return std::nullopt;
      }
      c.staffDomains.push_back(d.get<std::string>());
    }
  }
  // Member pointers let the three text fields share one check. Unlike the host names, these may be
  // empty strings.
  for (auto [key, field] : {std::pair{"webHost", &JQServerConfig::webHost},
                            std::pair{"hongKongServicePhone", &JQServerConfig::hongKongServicePhone},
                            std::pair{"mainlandServicePhone", &JQServerConfig::mainlandServicePhone}}) {
    const auto it = root.find(key);
    if (it == root.end()) continue;
    if (!it->is_string()) {
      if (error) *error = std::string(key) + " must be a string";
      return std::nullopt;
    }
    c.*field = it->get<std::string>();
  }
  return c;
}

std::optional<JQServerConfig> JQServerConfig::loadFile(const std::filesystem::path& path, std::string* error) {
  std::error_code ec;
  // The size is checked before reading, so an oversized file is never loaded into memory.
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    if (error) *error = "cannot read " + path.string();
    return std::nullopt;
  }
  if (size > kMaxFileBytes) {
    if (error) *error = path.string() + " is too large";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // A file that failed to open leaves the stream failed without end-of-file, so it is reported
  // here and not parsed as empty text.
  if (!in && !in.eof()) {
    if (error) *error = "cannot read " + path.string();
    return std::nullopt;
  }
  return parse(text.str(), error);
}

std::vector<std::filesystem::path> JQServerConfig::searchPaths() {
  std::vector<std::filesystem::path> paths;
  if (const char* env = std::getenv("QUELMO_CONFIG"); env != nullptr && *env != '\0') {
    // A path from the environment is the only candidate: if that file is missing or rejected, load
    // goes straight to the defaults.
    paths.emplace_back(env);
    return paths;
  }
  auto folder = programFolder();
  // Tries the program's folder and up to three parents, nearest first, each directly and then in
  // its "config" folder: at most eight paths.
  for (int up = 0; up <= 3 && !folder.empty(); ++up) {
    paths.push_back(folder / kFileName);
    paths.push_back(folder / "config" / kFileName);
    // The root is its own parent, so without this stop its paths would be listed again.
    if (folder == folder.parent_path()) break;
    folder = folder.parent_path();
  }
  return paths;
}

JQServerConfig JQServerConfig::load() {
  for (const auto& path : searchPaths()) {
    std::error_code ec;
    // A candidate that does not exist is normal and passed over silently; only one that exists and
    // is rejected gets logged.
    if (!std::filesystem::exists(path, ec)) continue;
    std::string error;
    if (auto config = loadFile(path, &error)) {
      LOG_INFO("server configuration from {}", path.string());
      return std::move(*config);
    }
    LOG_ERROR("server configuration {} ignored: {}", path.string(), error);
  }
  LOG_WARN("no server configuration found; using the loopback development broker");
  return defaults();
}

std::shared_ptr<const JQServerConfig> JQServerConfig::current() {
  // Without engine settings, or when they hold no configuration, each call searches and reads the
  // files again and returns a separate object.
  if (const auto* settings = JQCurrentEngine::serverSettings()) {
    if (auto config = settings->serverConfig()) return config;
  }
  return std::make_shared<const JQServerConfig>(load());
}
