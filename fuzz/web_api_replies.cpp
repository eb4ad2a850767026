// Feeds arbitrary bytes to the reader of the broker's member and
// open-platform replies ("result", "ret_msg"), then reads the members the
// open-platform manager takes from them: the bound platforms, the open-ID
// check's account and token, and the nickname of a user's information.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Log.h"
#include "ui/shell/JWMemberWebAPI.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    platform::log::setDefaultLevel(platform::log::kLevelError);
    return true;
  }();
  (void)quiet;
  const auto reply = jwmember::replyOfBody(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
  if (!reply.parsed) return 0;
  (void)jwmember::flagOf(reply.json, "binded_qq");
  (void)jwmember::flagOf(reply.json, "binded_sina");
  (void)jwmember::handleOf(reply.json, "uid", jwmember::kLongestToken);
  (void)jwmember::handleOf(reply.json, "login_token", jwmember::kLongestToken);
  if (const auto user = reply.json.find("user"); user != reply.json.end() && user->is_object()) {
    (void)jwmember::handleOf(*user, "nickname", jwmember::kLongestName);
    (void)jwmember::handleOf(*user, "name", jwmember::kLongestName);
  }
  return 0;
}
