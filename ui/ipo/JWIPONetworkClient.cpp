/*
 * Turns an IPO request into a relative path with its query, sends it and hands the caller's block
 * either a parsed object or an error. Each request method picks an HTTP method and a path builder
 * and ends in send(), which puts the base URL in front. Calls under way sit in calls_ under a
 * running number until their completion or cancelAll() takes them out. The user pairs come from
 * the session source at the moment a path is built, so a login change affects the next request and
 * not those already sent.
 */
#include "ui/ipo/JWIPONetworkClient.h"

#include <nlohmann/json.hpp>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQServerConfig.h"
#include "engine/core/JQUserData.h"
#include "platform/JsonInput.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "ui/ipo/JWIPOStock.h"

namespace {

// Gives the text for a result that is not ok. kNone here means the exchange itself went through
// but its status was refused, so a 404 reads "HTTP status 404".
std::string describeRequest(const platform::HttpClient::Result& r) {
  using F = platform::HttpClient::Failure;
  switch (r.failure) {
    case F::kNone: return "HTTP status " + std::to_string(r.status);
    case F::kInvalidUrl: return "invalid URL: " + r.error;
    case F::kTimeout: return "timed out: " + r.error;
    case F::kTooLarge: return "reply too large";
    case F::kNetwork: return "network: " + r.error;
    case F::kInvalidRequest: return "invalid request: " + r.error;
  }
  // Reached only by a value outside the cases above.
  return "unknown failure";
}

}  // namespace

// Trailing slashes of the host are dropped first, so a host ending in "//" still gets a single
// slash before "mobile". Without a configuration the result is just "/mobile/", with no host in
// it.
std::string JWIPONetworkClient::defaultBaseURL() {
  const auto config = JQServerConfig::current();
  std::string host = config ? config->webHost : std::string();
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host + "/mobile/";
}

namespace {
// A static inside the function is built at first use, so setting the source doesn't depend on the
// order in which globals are initialised.
JWIPONetworkClient::WebSessionKeySource& webSessionKeySource() {
  static JWIPONetworkClient::WebSessionKeySource source;
  return source;
}
}  // namespace

// One source serves the whole process: existing clients that use engineSession() see the new one
// from their next path on.
void JWIPONetworkClient::setWebSessionKeySource(WebSessionKeySource source) {
  webSessionKeySource() = std::move(source);
}

JWIPONetworkClient::Session JWIPONetworkClient::engineSession() {
  Session s;
  if (auto user = JQAppData::shareInstance()->user()) s.userID = user->userID();
  // An unset source tests false and is not called; a source that returns nullopt gives an empty
  // key.
  if (const auto& source = webSessionKeySource()) s.webSessionKey = source().value_or(std::string());
  return s;
}

// An empty session function is replaced by engineSession, because calling an empty std::function
// would throw when the first path is built.
JWIPONetworkClient::JWIPONetworkClient(std::string baseURL, SessionSource session)
    : baseURL_(std::move(baseURL)), session_(session ? std::move(session) : SessionSource(engineSession)) {}

JWIPONetworkClient::~JWIPONetworkClient() { cancelAll(); }

void JWIPONetworkClient::cancelAll() {
  // The calls are moved out before they are cancelled, so the loop walks a local map that no
  // change to calls_ can disturb. The clear() is needed because a moved-from map has no guaranteed
  // content.
  auto calls = std::move(calls_);
  calls_.clear();
  for (auto& [id, call] : calls) call->cancel();
}

// Only the value is encoded, so keys must be plain query names. pair("tid", "a&b") gives
// "tid=a%26b&"; the closing "&" lets pairs be joined without a separator.
std::string JWIPONetworkClient::pair(std::string_view key, std::string_view value) {
  std::string out(key);
  out += '=';
  out += jwPercentEncode(value);
  out += '&';
  return out;
}

// The path must already end in "?". The session is read once, so the user ID and the key belong
// together.
std::string JWIPONetworkClient::appendUserSessionParams(std::string path) const {
  const Session s = session_();
  path += pair("user_id", std::to_string(s.userID));
  path += pair("web_session_key", s.webSessionKey);
  return path;
}

std::string JWIPONetworkClient::listPath(const Pairs& params) const {
  std::string path = appendUserSessionParams("buy-new-stock?");
  for (const auto& [key, value] : params) path += pair(key, value);
  return path;
}

// The quantity is taken from the stock as it is now: set it before the call, as later changes
// don't reach this request.
std::string JWIPONetworkClient::subscribePath(const JWIPOStock& stock) const {
  std::string path = appendUserSessionParams("buy-new-stock?");
  path += pair("stock_code", stock.code());
  path += pair("stock_name", stock.name());
  path += pair("stock_num", stock.localSubscribeQuant());
  path += pair("stock_price", std::to_string(stock.price()));
  return path;
}

// For user 7 with key "k", trade "12" and quantity "2000" this gives
// "modify-new-stock?user_id=7&web_session_key=k&tid=12&stock_num=2000&".
std::string JWIPONetworkClient::editPath(const std::string& tradeID, const std::string& newQuant) const {
  return appendUserSessionParams("modify-new-stock?") + pair("tid", tradeID) + pair("stock_num", newQuant);
}

std::string JWIPONetworkClient::cancelPath(const std::string& tradeID) const {
  return appendUserSessionParams("cancel-new-stock?") + pair("tid", tradeID);
}

std::string JWIPONetworkClient::recordsPath(uint32_t page) const {
  return appendUserSessionParams("buy-new-stock-list?") + pair("page", std::to_string(page == 0 ? 1 : page));
}

std::string JWIPONetworkClient::deletePath(const std::string& tradeID) const {
  return appendUserSessionParams("del-new-stock?") + pair("tid", tradeID);
}

void JWIPONetworkClient::getIPOStockList(const Pairs& params, Block block) {
  send(platform::HttpClient::Method::kGet, listPath(params), std::move(block));
}

void JWIPONetworkClient::subscribeIPOStock(const JWIPOStock& stock, Block block) {
  send(platform::HttpClient::Method::kPost, subscribePath(stock), std::move(block));
}

void JWIPONetworkClient::editSubscribeWithTradeID(const std::string& tradeID, const std::string& newQuant,
                                                  Block block) {
  send(platform::HttpClient::Method::kPost, editPath(tradeID, newQuant), std::move(block));
}

void JWIPONetworkClient::cancelSubscribeWithTradeID(const std::string& tradeID, Block block) {
  send(platform::HttpClient::Method::kGet, cancelPath(tradeID), std::move(block));
}

void JWIPONetworkClient::requestSubscribedListWithPage(uint32_t page, Block block) {
  send(platform::HttpClient::Method::kGet, recordsPath(page), std::move(block));
}

void JWIPONetworkClient::deleteSubscribeHistoryWithTradeID(const std::string& tradeID, Block block) {
  send(platform::HttpClient::Method::kGet, deletePath(tradeID), std::move(block));
}

std::optional<jwipojson::Json> JWIPONetworkClient::replyOfBody(std::string_view body, std::string* why) {
  return platform::jsonin::parseOrderedObject(body, why);
}

void JWIPONetworkClient::send(platform::HttpClient::Method method, const std::string& relativePath, Block block) {
  platform::HttpClient::Request request;
  request.method = method;
  request.url = baseURL_ + relativePath;
  request.headers = {{"Accept", "application/json"}};
  // Numbers are not reused within a client, so a completion can erase only its own entry.
  const uint64_t id = nextCall_++;
  // The client cancels every call it still holds when it goes, on the main
  // queue, so a completion never runs on a destroyed client.
  auto call = platform::HttpClient::start(
      std::move(request), options_, platform::mainQueue(),
      [this, id, block = std::move(block)](const platform::HttpClient::Result& result) {
        // The entry goes before the block runs, so requestsUnderWay() no longer counts this call
        // there and the block may start another request. Nothing after the block touches the
        // client.
        calls_.erase(id);
        if (!result.ok()) {
          // The code is the HTTP status when the exchange went through, such as 404, and otherwise
          // the negated number of the failure.
          block(std::nullopt, JWIPOError{kTransportErrorDomain, int64_t(result.failure == platform::HttpClient::Failure::kNone
                                                                             ? result.status
                                                                             : -int(result.failure)),
                                         describeRequest(result)});
          return;
        }
        std::string why;
        auto reply = replyOfBody(result.body, &why);
        if (!reply) {
          // The log gets the size and the parser's reason, while the block gets a fixed text and
          // code -100.
          LOG_WARN("IPO reply dropped ({} bytes): {}", result.body.size(), why);
          block(std::nullopt, JWIPOError{kTransportErrorDomain, -100, "reply is not a JSON object"});
          return;
        }
        block(std::move(*reply), std::nullopt);
      });
  // A call that is already cancelled is not stored, as no completion would come to erase it and it
  // would stay counted as under way.
  if (!call->cancelled()) calls_.emplace(id, std::move(call));
}
