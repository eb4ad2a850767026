#pragma once

// What the registration, mail-box and feedback screens share of the broker's
// web API: its base ("<web host>/mobile/"), where a screen reads the
// logged-in user's ID and web session key, query pieces with their values
// percent-encoded one by one (a "+" or "&" in a value arrives as itself), and
// the URL as it may be logged (never its query: it carries passwords, session
// keys and tokens). Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/HttpClient.h"

namespace jwmember {

std::string apiBase();

struct Session {
  int64_t userID = 0;
  std::string webSessionKey;
};

// Where a screen reads the session: by default the engine's; whoever makes
// the screen may hand it another.
using SessionSource = std::function<Session()>;
// The logged-in user's session (user ID 0 when nobody is logged in).
Session engineSession();

// "key=<encoded value>&".
std::string queryPiece(std::string_view key, std::string_view value);
// The URL up to its query, for the log.
std::string loggableURL(std::string_view url);

// What a reply says: whether the transfer failed or the server answered
// with an error status, else its JSON object (bounded in size and depth, see
// platform/JsonInput.h) with "result" and "ret_msg" read. Logs why a reply is
// unusable, without the query.
struct Reply {
  bool transportFailed = false;  // no answer at all (connection, time-out)
  bool httpFailed = false;       // an answer with a status outside 2xx
  bool parsed = false;           // a 2xx answer holding a JSON object
  std::optional<int64_t> result; // its integer "result"
  std::string retMsg;            // its "ret_msg" when that is a string, cut to what an alert shows
  nlohmann::json json;           // the object when parsed
};
Reply readReply(const platform::HttpClient::Result& result, std::string_view what, std::string_view url);
// The reading of a 2xx answer's body alone.
Reply replyOfBody(std::string_view body, std::string_view what);

// What an alert shows of a server's message.
inline constexpr std::size_t kLongestMessage = 200;
// What is kept of an identifier or token a reply hands over, and of a name
// shown on a screen.
inline constexpr std::size_t kLongestToken = 256;
inline constexpr std::size_t kLongestName = 64;

// A member of a reply read as a yes or no: true, a number other than 0, or
// the text "1" or "true"; anything else is no.
bool flagOf(const nlohmann::json& object, std::string_view key);
// A member of a reply read as a text (a string, or an integer as its decimal
// text) of at most `longest` characters; nullopt when it is none of these or
// longer (an identifier is never cut).
std::optional<std::string> handleOf(const nlohmann::json& object, std::string_view key, std::size_t longest);

// Requests time out after this long.
inline constexpr std::chrono::seconds kTimeout{15};

}  // namespace jwmember
