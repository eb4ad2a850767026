#pragma once

// What the registration, mail-box and feedback screens share of the broker's
// web API: its base ("<web host>/mobile/"), the logged-in user's ID and web
// session key, query pieces with their values percent-encoded one by one
// (a "+" or "&" in a value arrives as itself), and the URL as it may be
// logged (never its query: it carries passwords, session keys and tokens).
// Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/HttpClient.h"

namespace jwmember {

std::string apiBase();

struct Session {
  int64_t userID = 0;
  std::string webSessionKey;
};

// The logged-in user's session (user ID 0 when nobody is logged in).
Session currentSession();
// Tests put a session of their own in place; an empty function restores the engine's.
void setSessionSource(std::function<Session()> source);

// "key=<encoded value>&".
std::string queryPiece(std::string_view key, std::string_view value);
// The URL up to its query, for the log.
std::string loggableURL(std::string_view url);

// The JSON object of a reply, nullopt when the transfer failed, the status is
// not 2xx or the body is not an object. Logs why, without the query.
struct Reply {
  bool transportFailed = false;  // no answer at all (connection, time-out)
  bool parsed = false;           // a 2xx answer holding a JSON object
  std::optional<int64_t> result; // its integer "result"
  std::string retMsg;            // its "ret_msg" when that is a string
  std::string body;              // the whole body when parsed
};
Reply readReply(const platform::HttpClient::Result& result, std::string_view what, std::string_view url);

// Requests time out after this long.
inline constexpr std::chrono::seconds kTimeout{15};

}  // namespace jwmember
