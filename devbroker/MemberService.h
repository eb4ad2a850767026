#pragma once

// The broker's member API over HTTP, under "/mobile/":
//
//   GET reg            registers an account: email, nick, psw (MD5 of the
//                      password, 32 lower-case hex digits), mkey (the device);
//                      with token_type, openid and access_token the new
//                      account is also linked to that open-platform identity.
//                      The activation mail goes to the mail sink (the broker
//                      prints it): a link to activate, below
//   GET activate       code: takes the registration's account into the
//                      account book, so that the user logs in with the name
//                      or the e-mail and the password; a page says so. The
//                      account trades in Hong Kong and the US and has no
//                      trade password until the user sets one
//   GET get-notice     the notices of a user newer than "timeline" (Unix
//                      seconds), newest first: {"notice_list": [...]};
//                      user_id, web_session_key, timeline, page, num
//   GET post-feedback  a titled message: user_id, web_session_key, pid,
//                      title, content and a description of the device
//
// Replies are JSON objects whose "result" is 0 on success; a refusal carries
// "ret_msg". A registration of an e-mail or a name already taken is refused;
// a missing or malformed field is refused. A user seen for the first time by
// get-notice gets a few synthetic notices. With a state store, registrations
// (activated or not) outlive a restart.
//
// Tests can make the next replies of a path fail (a result and message of
// their choosing, status 503, a body that is not JSON, an object without
// "result", any body of their choosing), hold replies back for a while, set a user's notices and read
// the accounts registered and the feedback received.
//
// Threads: handlers run on the HTTP server's threads, several at a time;
// every public method is safe from any thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devbroker/AccountBook.h"
#include "devbroker/BrokerStateStore.h"
#include "devbroker/DevBrokerServer.h"
#include "devbroker/HttpServer.h"

namespace devbroker {

class MemberService {
 public:
  static constexpr const char* kRegisterPath = "/mobile/reg";
  static constexpr const char* kNoticePath = "/mobile/get-notice";
  static constexpr const char* kFeedbackPath = "/mobile/post-feedback";
  static constexpr const char* kActivatePath = "/mobile/activate";
  // Registration refusals.
  static constexpr int kTooFrequent = 206;
  static constexpr int kEmailTaken = 301;
  static constexpr int kBadField = 302;
  static constexpr int kNameTaken = 303;
  // Registered accounts take user IDs from here up.
  static constexpr uint64_t kFirstMemberID = 890001;
  // The record kind in the state store.
  static constexpr const char* kStateKind = "member";
  // A feedback or notice request without a user or session key.
  static constexpr int kNotLoggedIn = 1001;
  static constexpr std::chrono::milliseconds kMaxDelay{5000};

  struct Fault {
    enum class Kind { kNone, kResult, kServerError, kNotJson, kNoResult, kBody };
    Kind kind = Kind::kNone;
    int result = 0;
    std::string message;  // kResult: the "ret_msg", none when empty; kBody: the body

    static Fault refused(int result, std::string message) { return {Kind::kResult, result, std::move(message)}; }
    static Fault serverError() { return {Kind::kServerError, 0, {}}; }
    static Fault notJson() { return {Kind::kNotJson, 0, {}}; }
    static Fault noResult() { return {Kind::kNoResult, 0, {}}; }
    // Status 200 with this body as "application/json" (a bad one, say:
    // nested 60,000 deep, a text of 400,000 characters, a time in milliseconds).
    static Fault body(std::string body) { return {Kind::kBody, 0, std::move(body)}; }
  };

  struct Registration {
    std::string email, nick, passwordDigest, device;
    std::string tokenType, openID, accessToken;  // empty without an identity
    uint64_t userID = 0;                         // the account's, from registration on
    std::string activationCode;                  // what the mail's link carries
    bool activated = false;
  };
  // Told of each activation mail: where it goes and the link it carries.
  using MailSink = std::function<void(const std::string& email, const std::string& link)>;

  struct Feedback {
    int64_t userID = 0;
    std::string title, content;
  };

  // Registers the routes; the service must outlive the server's run.
  explicit MemberService(DevBrokerServer& server);
  explicit MemberService(HttpServer& http);
  // Takes its handlers off the server, waiting for requests under way.
  ~MemberService();
  // Where activated accounts go (the server's book, made with one); none:
  // an activation is refused.
  void setAccountBook(AccountBook* book);
  // Keeps the registrations in `store` (which outlives this service), and
  // takes back an earlier run's: the activated ones into the account book.
  // Call before the broker starts.
  void useStateStore(BrokerStateStore* store);
  void setMailSink(MailSink sink);
  // The activation link sent for an e-mail, when it registered.
  std::optional<std::string> activationLink(const std::string& email) const;
  MemberService(const MemberService&) = delete;
  MemberService& operator=(const MemberService&) = delete;

  // The next `count` replies on `path` (one of the k...Path) get `fault`.
  void failNext(const std::string& path, Fault fault, int count = 1);
  // Every reply waits this long first (at most kMaxDelay).
  void setReplyDelay(std::chrono::milliseconds delay);
  // A user's notices, newest first; each an object with "content" and "created".
  void setNotices(int64_t userID, std::vector<std::string> jsonNotices);

  std::vector<Registration> registrations() const;
  // The account an open-platform identity was linked to by registration.
  std::optional<std::string> linkedEmail(const std::string& tokenType, const std::string& openID) const;
  std::vector<Feedback> feedback() const;

  // The synthetic notices of a user seen for the first time, newest first.
  static std::vector<std::string> syntheticNotices(int64_t userID);

 private:
  HttpServer& http_;
  HttpReply answer(const std::string& path, const HttpRequest& request);
  HttpReply registerAccount(const HttpRequest& request);
  HttpReply notices(const HttpRequest& request);
  HttpReply postFeedback(const HttpRequest& request);
  HttpReply activate(const HttpRequest& request);
  // The account an activated registration is.
  static std::pair<BrokerAccount, AccountProfile> accountOf(const Registration& r);
  void saveLocked(const Registration& r);
  std::optional<HttpReply> takeFault(const std::string& path);

  mutable std::mutex mutex_;
  std::map<std::string, std::vector<Fault>> faults_;
  std::chrono::milliseconds delay_{0};
  std::map<int64_t, std::vector<std::string>> notices_;
  std::vector<Registration> registrations_;
  std::vector<Feedback> feedback_;
  AccountBook* book_ = nullptr;
  BrokerStateStore* store_ = nullptr;
  MailSink mailSink_;
};

}  // namespace devbroker
