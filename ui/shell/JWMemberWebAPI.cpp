/*
 * Builds the pieces of the member screens' request addresses and turns a finished transfer into a
 * Reply. readReply() sorts out transport and HTTP failures first and passes only a good answer's
 * body to replyOfBody(), which parses it and reads the common members. flagOf() and handleOf()
 * then read single members of an object, treating what they cannot read as no or as nullopt.
 */
#include "ui/shell/JWMemberWebAPI.h"

#include <nlohmann/json.hpp>

#include "engine/core/JQServerConfig.h"
#include "engine/root/JQTradeService.h"
#include <limits>

#include "platform/JsonInput.h"
#include "platform/Log.h"
#include "ui/shell/JWShellEngine.h"

namespace jwmember {

// A host ending in "//" still gives one slash before "mobile". Without a configuration or host the
// result is the bare "/mobile/", which names no server.
std::string apiBase() {
  const auto config = JQServerConfig::current();
  std::string host = config ? config->webHost : std::string();
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host + "/mobile/";
}

Session engineSession() {
  Session s;
  if (auto user = currentShellEngine().user()) {
    s.userID = int64_t(user->userID);
    s.webSessionKey = JQTradeService::tradeService().webSessionKey().value_or(std::string());
  }
  return s;
}

// The trailing "&" lets pieces be appended one after another. Only the value is encoded, so the
// key must already be fit for a URL.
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
    reply.httpFailed = true;
    return reply;
  }
  return replyOfBody(result.body, what);
}

Reply replyOfBody(std::string_view body, std::string_view what) {
  Reply reply;
  std::string why;
  auto json = platform::jsonin::parseObject(body, &why);
  if (!json) {
    LOG_WARN("{} reply dropped ({} bytes): {}", what, body.size(), why);
    return reply;
  }
  // An object without a readable "result" still counts as parsed, so a caller has to check both.
  reply.parsed = true;
  // A numeric text counts as its number; anything else as unreadable.
  if (const auto code = platform::jsonin::integer(*json, "result", std::numeric_limits<int64_t>::min(),
                                                  std::numeric_limits<int64_t>::max()))
    reply.result = *code;
  if (const auto message = platform::jsonin::text(*json, "ret_msg", kLongestMessage, false)) reply.retMsg = *message;
  // Moved last, because "result" and "ret_msg" are read from *json above.
  reply.json = std::move(*json);
  return reply;
}

bool flagOf(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* v = platform::jsonin::member(object, key);
  if (!v) return false;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number()) return v->get<double>() != 0;
  if (v->is_string()) return *v == "1" || *v == "true";
  return false;
}

std::optional<std::string> handleOf(const nlohmann::json& object, std::string_view key, std::size_t longest) {
  const nlohmann::json* v = platform::jsonin::member(object, key);
  if (!v || !(v->is_string() || v->is_number_integer())) return std::nullopt;
  // One character more than allowed is asked for, so that an overlong text still shows as such:
  // with longest 64, a text of 65 characters differs from its cut to 64 and is refused.
  auto text = platform::jsonin::text(v, longest + 1);
  if (!text || platform::jsonin::cutText(*text, longest) != *text) return std::nullopt;
  return *text;
}

}  // namespace jwmember
