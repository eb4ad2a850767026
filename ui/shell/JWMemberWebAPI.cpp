#include "ui/shell/JWMemberWebAPI.h"

#include <nlohmann/json.hpp>

#include "engine/core/JQServerConfig.h"
#include "engine/core/JQTradeService.h"
#include "platform/Log.h"
#include "ui/shell/JWShellEngine.h"

namespace jwmember {

namespace {
std::function<Session()>& sessionSource() {
  static auto* source = new std::function<Session()>;
  return *source;
}
}  // namespace

std::string apiBase() {
  const auto config = JQServerConfig::current();
  std::string host = config ? config->webHost : std::string();
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host + "/mobile/";
}

Session currentSession() {
  if (auto& source = sessionSource()) return source();
  Session s;
  if (auto user = currentShellEngine().user()) {
    s.userID = int64_t(user->userID);
    s.webSessionKey = JQTradeService::tradeService().webSessionKey().value_or(std::string());
  }
  return s;
}

void setSessionSource(std::function<Session()> source) { sessionSource() = std::move(source); }

std::string queryPiece(std::string_view key, std::string_view value) {
  std::string out(key);
  out += '=';
  out += JQTradeService::percentEncode(value);
  out += '&';
  return out;
}

std::string loggableURL(std::string_view url) { return std::string(url.substr(0, url.find('?'))); }

Reply readReply(const platform::HttpClient::Result& result, std::string_view what, std::string_view url) {
  Reply reply;
  if (result.failure != platform::HttpClient::Failure::kNone) {
    reply.transportFailed = true;
    LOG_WARN("{} failed ({}): {}", what, loggableURL(url), result.error);
    return reply;
  }
  if (!result.ok()) {
    LOG_WARN("{} answered HTTP {} ({})", what, result.status, loggableURL(url));
    return reply;
  }
  auto json = nlohmann::json::parse(result.body, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    LOG_WARN("{} reply is not a JSON object ({} bytes)", what, result.body.size());
    return reply;
  }
  reply.parsed = true;
  reply.body = result.body;
  const auto& code = json["result"];
  if (code.is_number_integer()) {
    reply.result = code.get<int64_t>();
  } else if (code.is_number_unsigned()) {
    reply.result = int64_t(code.get<uint64_t>() & 0x7FFFFFFFFFFFFFFFull);
  } else if (code.is_string()) {
    // A numeric text counts as its number; anything else as unreadable.
    const std::string text = code.get<std::string>();
    char* end = nullptr;
    const long long value = text.empty() ? 0 : std::strtoll(text.c_str(), &end, 10);
    if (!text.empty() && end && *end == '\0') reply.result = value;
  }
  if (json["ret_msg"].is_string()) reply.retMsg = json["ret_msg"].get<std::string>();
  return reply;
}

}  // namespace jwmember
