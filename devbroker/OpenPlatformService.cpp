/*
 * Answers the endpoints of the web API and a few HTML pages from state that tests set. The
 * constructor ties each API route to its endpoint name and sends them all to answer(), which goes
 * through the reply delay, a body set by a test and a fault, in that order, before the endpoint's
 * own logic. Setters and answer() share that state under mutex_, except the delay, which is
 * atomic. page() reads none of it, so delays, bodies and faults leave the HTML pages alone.
 */
#include "devbroker/OpenPlatformService.h"

#include <algorithm>
#include <thread>

#include <nlohmann/json.hpp>

#include "devbroker/HtmlText.h"

namespace devbroker {

namespace {

HttpReply openPlatformJson(const nlohmann::json& body) { return {200, "application/json", body.dump(), {}}; }

}  // namespace

OpenPlatformService::OpenPlatformService(DevBrokerServer& server) : OpenPlatformService(server.http()) {}

// Each handler is registered with `this` as its owner, the key by which the destructor takes them
// all off again.
OpenPlatformService::OpenPlatformService(HttpServer& http) : http_(http) {
  // The lambda copies only the pointer; the names are string literals, so it stays valid after the
  // loop.
  for (const char* endpoint : {"check-openid", "get-binded-platform", "get-multi-info", "bind-token"}) {
    http.handle(
        "GET", std::string("/mobile/") + endpoint,
        [this, endpoint](const HttpRequest& request) { return answer(endpoint, request); }, this);
  }
  http.handle(
      "POST", "/mobile/post-share", [this](const HttpRequest& request) { return answer("post-share", request); }, this);
  http.handle(
      "GET", "/user/extlogin", [this](const HttpRequest& request) { return page(request); }, this);
}

// The handlers use the members through `this`, so they must be gone before the members are
// destroyed.
OpenPlatformService::~OpenPlatformService() { http_.release(this); }

void OpenPlatformService::addKnownIdentity(const std::string& tokenType, const std::string& openID,
                                           const std::string& uid, const std::string& loginToken) {
  std::lock_guard lock(mutex_);
  // Adding the same type and ID again replaces the uid and token.
  known_[tokenType + ":" + openID] = {uid, loginToken};
}

void OpenPlatformService::setBound(bool qq, bool sina) {
  std::lock_guard lock(mutex_);
  boundQQ_ = qq;
  boundSina_ = sina;
}

void OpenPlatformService::setFault(const std::string& endpoint, Fault fault) {
  std::lock_guard lock(mutex_);
  faults_[endpoint] = fault;
}

void OpenPlatformService::setBody(const std::string& endpoint, std::string body) {
  std::lock_guard lock(mutex_);
  if (body.empty()) {
    bodies_.erase(endpoint);
  } else {
    bodies_[endpoint] = std::move(body);
  }
}

void OpenPlatformService::setReplyDelay(std::chrono::milliseconds delay) {
  // Kept within 0 and kMaxDelay: -5 becomes 0 and 20000 becomes 15000.
  delayMs_.store(std::clamp<int64_t>(delay.count(), 0, kMaxDelay.count()));
}

HttpReply OpenPlatformService::answer(const std::string& endpoint, const HttpRequest& request) {
  // Sleeps before taking the lock, so delayed requests wait side by side and the setters are not
  // held up.
  if (const auto delay = delayMs_.load(); delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  std::lock_guard lock(mutex_);
  // A set body wins over a fault, and both last until a setter changes them.
  if (const auto body = bodies_.find(endpoint); body != bodies_.end()) return {200, "application/json", body->second, {}};
  // The count() check keeps operator[] from adding an entry for an endpoint without a fault.
  const auto fault = faults_.count(endpoint) ? faults_[endpoint] : Fault::None;
  switch (fault) {
    case Fault::ServerError: return {500, "text/plain", "server error", {}};
    case Fault::NotJson: return {200, "application/json", "<html>oops", {}};
    case Fault::NoResult: return openPlatformJson({{"message", "no result"}});
    case Fault::Refused: return openPlatformJson({{"result", 1}, {"message", "refused"}});
    case Fault::None: break;
  }
  // Looks in the request's parameters first, then in the multipart parts, where the first match
  // wins. A missing field and an empty one both give "".
  auto value = [&](const std::string& key) -> std::string {
    if (const auto* v = request.param(key)) return *v;
    for (const auto& part : request.parts)
      if (part.name == key) return part.content;
    return {};
  };
  if (endpoint == "check-openid") {
    // With token_type "qq" and openid "abc" the key is "qq:abc", as addKnownIdentity() builds it.
    // An unknown identity is still result 0, with user_exist 0. This comes before the login check,
    // so it needs no session fields.
    const auto it = known_.find(value("token_type") + ":" + value("openid"));
    if (it == known_.end()) return openPlatformJson({{"result", 0}, {"user_exist", 0}});
    return openPlatformJson(
        {{"result", 0}, {"user_exist", 1}, {"uid", it->second.first}, {"login_token", it->second.second}});
  }
  // The rest act for a logged-in user.
  if (value("user_id").empty() || value("web_session_key").empty())
    return openPlatformJson({{"result", 2}, {"message", "not logged in"}});
  if (endpoint == "get-binded-platform") {
    return openPlatformJson({{"result", 0}, {"binded_qq", boundQQ_}, {"binded_sina", boundSina_}});
  }
  if (endpoint == "get-multi-info") {
    // The name's key differs by type: "nickname" for qq, "name" for sina.
    if (value("token_type") == "qq") return openPlatformJson({{"result", 0}, {"user", {{"nickname", "鸥鸥QQ"}}}});
    if (value("token_type") == "sina") return openPlatformJson({{"result", 0}, {"user", {{"name", "鸥鸥微博"}}}});
    return openPlatformJson({{"result", 3}});
  }
  if (endpoint == "bind-token") {
    const std::string type = value("token_type");
    if ((type != "qq" && type != "sina") || value("openid").empty() || value("access_token").empty())
      return openPlatformJson({{"result", 3}});
    (type == "qq" ? boundQQ_ : boundSina_) = true;
    // The flag is the one get-binded-platform reports, so a bind shows in the next query. There is
    // one pair of flags, whatever the user_id.
    return openPlatformJson({{"result", 0}});
  }
  // post-share: needs its text fields and a picture.
  const bool hasImage = std::any_of(request.parts.begin(), request.parts.end(),
                                    [](const HttpPart& p) { return p.name == "img" && !p.content.empty(); });
  const std::string type = value("token_type");
  if (!hasImage || (type != "qq" && type != "sina")) return openPlatformJson({{"result", 3}});
  return openPlatformJson({{"result", 0}});
}

HttpReply OpenPlatformService::page(const HttpRequest& request) const {
  const std::string* id = request.param("url");
  // Without a "url" parameter the ID is empty and the general page is served.
  const std::string pageID = id ? *id : std::string();
  std::string body = "<html><head><title>";
  if (pageID == "18006") {
    body += "免费行情</title></head><body><h1>免费实时行情</h1><p>接受协议后即可免费使用港股实时行情。</p>"
            "<p><a href=\"http://close\">接受</a></p>";
  } else {
    // The ID comes from the request, so it is escaped before it joins the markup.
    body += "岚衡鸥鸥</title></head><body><p>页面 " + escapeHtml(pageID) + "</p>";
  }
  body += "</body></html>";
  return {200, "text/html; charset=utf-8", body, {}};
}

}  // namespace devbroker
