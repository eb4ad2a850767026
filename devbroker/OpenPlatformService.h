#pragma once

// The open-platform web API of the broker over HTTP, under "/mobile/":
// "check-openid" (is a QQ / Sina Weibo identity bound to an account),
// "get-binded-platform", "get-multi-info" (the bound identity's nickname),
// "bind-token" and the multipart POST "post-share"; and the in-app pages of
// the web site under "/user/extlogin" (the trade session's web-link prefix),
// e.g. page 18006, the free-quote offer whose "accept" link goes to
// "http://close". Replies are JSON objects whose "result" is 0 on success.
// Tests set the identities known, hold replies back, fail or garble them
// (or answer with bodies of their own), and read what arrived through the
// HTTP server's record.
//
// Threads: the handlers run on the HTTP server's threads; every setter is
// safe from any thread.

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "devbroker/DevBrokerServer.h"
#include "devbroker/HttpServer.h"

namespace devbroker {

class OpenPlatformService {
 public:
  static constexpr std::chrono::milliseconds kMaxDelay{15000};

  explicit OpenPlatformService(DevBrokerServer& server);
  explicit OpenPlatformService(HttpServer& http);
  // Takes its handlers off the server, waiting for requests under way.
  ~OpenPlatformService();
  OpenPlatformService(const OpenPlatformService&) = delete;
  OpenPlatformService& operator=(const OpenPlatformService&) = delete;

  // An identity ("qq" or "sina" and its open ID) that belongs to an account.
  void addKnownIdentity(const std::string& tokenType, const std::string& openID, const std::string& uid,
                        const std::string& loginToken);
  void setBound(bool qq, bool sina);
  // How the next replies of an endpoint (e.g. "post-share") go wrong.
  enum class Fault { None, ServerError, NotJson, NoResult, Refused };
  void setFault(const std::string& endpoint, Fault fault);
  // The next replies of an endpoint are, status 200, this body as it stands
  // (nested 60,000 deep, a nickname of 400,000 characters); an empty body
  // ends that.
  void setBody(const std::string& endpoint, std::string body);
  void setReplyDelay(std::chrono::milliseconds delay);

 private:
  HttpServer& http_;
  HttpReply answer(const std::string& endpoint, const HttpRequest& request);
  HttpReply page(const HttpRequest& request) const;

  mutable std::mutex mutex_;
  std::map<std::string, std::pair<std::string, std::string>> known_;  // "type:openid" -> uid, login token
  bool boundQQ_ = false;
  bool boundSina_ = false;
  std::map<std::string, Fault> faults_;
  std::map<std::string, std::string> bodies_;
  std::atomic<int64_t> delayMs_{0};
};

}  // namespace devbroker
