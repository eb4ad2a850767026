// The trade session's own services: its pushes (1005, 2221, 2251), the
// last-login and user-information queries, password changes and the trade
// password unlock, the free-quote offer, tips, quote-server switch, push
// token and switch-user.

#include "engine/core/JQCommands.h"
#include "engine/core/JQOrderHandler.h"

#include "engine/core/JQAppData.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQAdditions.h"
#include "engine/core/JQUserData.h"
#include "engine/wire/clt_crypt.h"
#include "engine/wire/clt_key_store.h"
#include "platform/Log.h"

#include <openssl/crypto.h>

#include <charconv>

namespace {

// Null both when no application data exists and when it holds no user, so every caller has to test
// the result.
std::shared_ptr<JQUserData> sessionUser() {
  auto* data = JQAppData::existingInstance();
  return data ? data->user() : nullptr;
}

// With no user the ID is 0. The request writers below send that 0 in the user field rather than
// holding the request back.
uint64_t sessionUserID() {
  auto user = sessionUser();
  return user ? user->userID() : 0;
}

// The application data supplies the text. Without it the fallback still carries the number, so
// code 7 reads "未知错误7".
std::string resultCodeText(int code) {
  auto* data = JQAppData::existingInstance();
  return data ? data->errorMessageForCode(code) : fmt::format("未知错误{}", code);
}

// An empty `from` is turned away first, because find() would match it at every position and the
// loop would never end. After each replacement the search goes on behind the inserted text, so a
// value that itself contains the placeholder is not expanded again.
std::string replaceAll(std::string text, std::string_view from, const std::string& to) {
  if (from.empty()) return text;
  size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// The digest is returned by value, so wiping it falls to the caller. The password change and the
// unlock both do this with OPENSSL_cleanse once the request is written.
std::array<uint8_t, 16> md5Of(const std::string& text) {
  std::array<uint8_t, 16> digest{};
  clt_md5(text.data(), text.size(), digest.data());
  return digest;
}

// Reads a u16 count and that many bytes; false when either is cut short.
bool readText16(util_byteios_net& r, std::string& out) { return r.read_str16(out).ok(); }

}  // namespace

void JQOrderHandler::postOnMain(std::string name, const void* object, platform::Dictionary userInfo) {
  postNotificationNameInGCDMainQueue(std::move(name), object, std::move(userInfo));
}

// ---- last login (1010)

void JQOrderHandler::getLastLoginData() { writeUserRequest(JQSessionCommandLastLoginData); }

void JQOrderHandler::getLastLoginDataDecode(jw_packer& packer) {
  auto& r = packer.reader();
  uint8_t result = 0;
  uint64_t echo = 0;
  // The body is read only after result 0. A short reply or another result leaves the user's
  // last-login values as they were.
  if (!r.read_be(result).read_be(echo).ok() || result != 0) return;
  uint64_t time = 0;
  std::string ip, place;
  // All three fields are parsed before one is applied, so a reply that is cut short changes
  // nothing.
  if (!r.read_be(time).read_str8(ip).read_str8(place).ok()) return;
  auto user = sessionUser();
  if (!user) return;
  // The block holds the user found at decode time. The values therefore reach that user even if
  // the session has another one when the block runs.
  performBlockInMainThread([user, time, ip = std::move(ip), place = std::move(place)]() mutable {
    user->setLastLoginIp(std::move(ip));
    user->setLastLoginAddress(std::move(place));
    user->setLastLoginTime(static_cast<double>(time));
  });
}

// ---- user information (1031, 1032)

void JQOrderHandler::userInfoGet() { writeUserRequest(JQSessionCommandUserInfo); }

// The reply is one result byte followed by the same body that the push carries without it, so both
// end in userInfoInnerDecode.
void JQOrderHandler::userInfoGetDecode(jw_packer& packer) {
  uint8_t result = 0;
  if (!packer.reader().read_be(result).ok() || result != 0) return;
  userInfoInnerDecode(packer.reader());
}

void JQOrderHandler::userInfoPushDecode(jw_packer& packer) { userInfoInnerDecode(packer.reader()); }

// The body has two parts, and each is applied only when it was read whole. A message that ends
// after the first part, or is cut within the second, still updates names, VIP level and account
// state, and leaves the quote fields untouched.
void JQOrderHandler::userInfoInnerDecode(util_byteios_net& r) {
  uint64_t userID = 0;
  std::string nickName, name, identifier;
  uint8_t accountState = 0, hasTradePassword = 0;
  uint32_t vipLevel = 0;
  uint64_t freeEnd = 0;
  r.read_be(userID).read_str8(nickName).read_str8(name).read_str8(identifier);
  r.read_be(accountState).read_be(hasTradePassword).read_be(vipLevel).read_be(freeEnd);
  // One check covers both read chains above. Up to here nothing has been changed, so returning is
  // harmless to the user's data.
  if (!r.ok()) return;
  auto user = sessionUser();
  if (!user) return;
  performBlockInMainThread([user, nickName = std::move(nickName), name = std::move(name),
                            identifier = std::move(identifier), accountState, hasTradePassword, vipLevel,
                            freeEnd]() mutable {
    user->setNickName(std::move(nickName));
    user->setIdentifier(std::move(identifier));
    user->setName(std::move(name));
    user->setHasTradePassword(hasTradePassword != 0);
    user->setVipLevel(vipLevel);
    // A zero end time means no free period is set and is stored as nullopt, not as the time 0. Any
    // other value is stored as a number of the same size.
    user->setFreeExpiredTime(freeEnd == 0 ? std::nullopt : std::optional<double>(static_cast<double>(freeEnd)));
    if (user->hkAccount()) user->hkAccount()->setAccountState(accountState);
  });
  // Posted before the quote part is read, so observers are told even when the message stops here.
  postOnMain(kJQNotifyUserStatePullSuccessed, nullptr, {});

  uint8_t quoteState = 0, futureFlag = 0;
  std::string card;
  uint64_t start = 0, end = 0;
  if (!r.read_be(quoteState).read_str8(card).ok()) return;
  if (!r.read_be(start).read_be(end).read_be(futureFlag).ok()) return;
  performBlockInMainThread([user, quoteState, card = std::move(card), start, end, futureFlag]() mutable {
    LOG_INFO("Quote Flag {}, card:{} start:{} end:{}  future_flag:{}", quoteState, card, start, end, futureFlag);
    user->setQuoteCard(std::move(card));
    user->setQuoteStartDate(static_cast<double>(start));
    user->setQuoteEndDate(static_cast<double>(end));
    user->setQuoteState(quoteState);
    user->setFutureFlag(futureFlag);
  });
}

// ---- free quote (1023)

void JQOrderHandler::userAgreeToUseFreeQuote() { writeUserRequest(JQSessionCommandAgreeToUseFreeQuote); }

// The answer is only logged; no user state changes here.
void JQOrderHandler::userAgreeToUseFreeQuoteDecode(jw_packer& packer) {
  uint8_t result = 0;
  uint64_t userID = 0;
  packer.reader().read_be(result).read_be(userID);
  LOG_INFO("userAgreeToUseFreeQuote result {}  userID {}", result, userID);
}

// ---- quote-server switch (1161)

void JQOrderHandler::quoteServerSwitch(int server) {
  const uint64_t userID = sessionUserID();
  // The cast keeps the low byte: 2 goes out as 2, and 258 would go out as 2 as well.
  const auto choice = static_cast<uint8_t>(server);
  writeCommand(
      JQSessionCommandQuoteServerSwitch, true, platform::Value(),
      [userID, choice](util_byteios_net& w) { w.write_be(userID).write_be(choice); }, nullptr);
}

void JQOrderHandler::quoteServerSwitchDecode(jw_packer& packer) {
  uint8_t result = 0;
  uint64_t echo = 0;
  // A reply too short to read counts as a failure too. Success leaves no trace, and neither
  // outcome changes any state.
  if (!packer.reader().read_be(result).read_be(echo).ok() || result != 0) LOG_ERROR("Quote Server Switch Fail");
}

// ---- tips (1151, 1152)

void JQOrderHandler::tipListDecode(jw_packer& packer) {
  uint8_t result = 0;
  uint64_t echo = 0;
  uint32_t dropped = 0;
  auto& r = packer.reader();
  if (r.read_be(result).read_be(echo).ok() && result == 0) r.read_be(dropped);
}

void JQOrderHandler::tipMarkID(uint32_t tipID, int status) {
  // Only the low byte of the status is sent. Unlike the other requests written here, the body
  // carries no user ID, just the tip and its status.
  const auto s = static_cast<uint8_t>(status);
  writeCommand(
      JQSessionCommandTipMark, true, platform::Value(),
      [tipID, s](util_byteios_net& w) { w.write_be(tipID).write_be(s); }, nullptr);
}

void JQOrderHandler::tipMarkDecode(jw_packer& packer) {
  uint8_t result = 0;
  uint64_t echo = 0;
  packer.reader().read_be(result).read_be(echo);
}

// ---- order-error pushes (2221, 2251)

void JQOrderHandler::errorMessageDecode(jw_packer& packer) {
  auto& r = packer.reader();
  uint64_t unused = 0;
  uint8_t type = 0;
  uint64_t orderID = 0;
  uint16_t code = 0;
  // The fixed part takes 8 + 1 + 8 + 2 = 19 bytes. A shorter push is dropped before anything is
  // logged or posted.
  if (!r.read_be(unused).read_be(type).read_be(orderID).read_be(code).ok()) return;
  // The whole code: its low byte alone would name another error.
  std::string message = resultCodeText(code);
  LOG_INFO("[PUSH] orderID {} error type:{} code:{} message:{}", orderID, type, code, message);
  // Type 0 ends in the log: no order is marked and no notification goes out.
  if (type == 0) return;
  auto account = subAccount();
  // The orders are searched and changed on the main thread, where the notification is posted as
  // well. An observer therefore sees the order with its new error text already set.
  performBlockInMainThread([account, orderID, message = std::move(message)] {
    platform::Dictionary userInfo;
    userInfo.set(kJQResponseErrorMessage, message);
    if (account) {
      for (const auto& order : account->orders()) {
        if (!order) continue;
        const std::string& id = order->orderID();
        uint64_t value = 0;
        const auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), value);
        // Orders keep their ID as text while the push carries a number, so the whole text must
        // parse. "12a" stops at the "a" and is skipped although 12 was read, an empty ID fails
        // outright, and "0012" matches 12.
        if (ec != std::errc() || end != id.data() + id.size() || value != orderID) continue;
        // Only a JQHOrder gets the status change; other kinds of order receive just the error
        // text.
        if (auto hk = std::dynamic_pointer_cast<JQHOrder>(order)) hk->setStatus(4);
        order->setLastError(message);
        userInfo.set("JQOrder", platform::Value(order));
        break;
      }
    }
    // Posted whether or not an order matched. Without a match, or without an account, the
    // dictionary holds the message but no "JQOrder", so observers must allow for its absence.
    platform::NotificationCenter::defaultCenter().post(kJQNotifyOrderErrorPush, nullptr, std::move(userInfo));
  });
}

// ---- session push (1005)

void JQOrderHandler::messageDecode(jw_packer& packer) {
  auto& r = packer.reader();
  uint8_t category = 0;
  uint8_t type = 0;
  uint32_t number = 0;
  if (!r.read_be(category).read_be(type).read_be(number).ok()) return;
  if (category == 0) {
    switch (type) {
      case 0:
      case 4: {
        const char* text =
            type == 0
                ? "您的账户已在别处登录，如果这不是您本人的操作，您的登录密码有可能已经泄漏，建议您修改登录密码。"
                : "您的登录密码已修改，请重新登录。如果这不是您本人的操作，您的登录密码有可能已经泄漏，建议您修改登录密码。";
        // Types 0 and 4 differ only in the text. The status is set before the delegate is called,
        // so the handler is already in the forced-logout state while the delegate runs.
        setConnectionStatus(JQHandlerConnectionStatusForceLogout);
        if (auto* delegate = statusDelegate())
          delegate->handler(*this, JQHandlerConnectionStatusForceLogout,
                            platform::makeError(kJQOrderHandlerPushErrorDomain, 0, text));
        return;
      }
      case 1: {
        uint8_t unused = 0;
        std::string text;
        r.read_be(unused).read_str16(text);
        return;
      }
      case 5: {
        auto user = sessionUser();
        if (!user) return;
        user->setHasTradePassword(true);
        platform::Dictionary userInfo;
        // The account entry is added only when the user has such an account; observers must cope
        // without it.
        if (auto hk = user->hkAccount()) userInfo.set(kJQSubAccount, platform::Value(std::shared_ptr<JQSubAccount>(hk)));
        postOnMain(kJQNotifyOrderPasswordRequest, nullptr, std::move(userInfo));
        return;
      }
      case 6: {
        uint8_t state = 0;
        if (!r.read_be(state).ok()) return;
        auto user = sessionUser();
        if (!user) return;
        performBlockInMainThread([user, state] {
          if (user->hkAccount()) user->hkAccount()->setAccountState(state);
        });
        return;
      }
      case 7: {
        uint8_t value = 0;
        if (!r.read_be(value).ok()) return;
        // Values 0 and 1 rerun this handler's own after-login steps, and 4 runs those given to
        // setQuoteUserDidLogined. Other values do nothing.
        if (value == 0 || value == 1) {
          userDidLogined();
        } else if (value == 4) {
          if (auto steps = quoteUserDidLogined_.get()) steps();
        }
        return;
      }
      case 8: {
        std::string host;
        uint16_t port = 0;
        uint8_t unused = 0;
        uint16_t count = 0;
        if (!r.read_str8(host).read_be(port).read_be(unused).read_be(count).ok()) return;
        // The count is the length of an optional notice. With 0 there is nothing more to read and
        // the move is only logged; otherwise the notice is posted first. Both ways then go on to
        // move the quote connection.
        if (count != 0) {
          std::string message(count, '\0');
          // A notice that is cut short returns here, before the move, so the quote handler keeps
          // its present server and connection.
          if (!r.read(message.data(), count).ok()) return;
          LOG_INFO("quote server will switch : {}", message);
          platform::Dictionary userInfo;
          userInfo.set(kJQResponseErrorMessage, std::move(message));
          postOnMain(kJQNotifyQuoteServerWillSwitch, nullptr, std::move(userInfo));
        } else {
          LOG_INFO("quote server will switch to {}:{}", host, port);
        }
        if (auto quote = quoteHandler()) {
          // Host and port are set before the old connection is dropped and the new one opened, so
          // connect() works with the new address.
          quote->setServer(host);
          quote->setPort(port);
          quote->disconnectWithoutStatusFeedback();
          quote->connect();
        }
        return;
      }
      case 10: {
        std::string message;
        if (!readText16(r, message)) return;
        LOG_INFO("kJQNotifyQuoteMainlandCardUsedOverseas : {}", message);
        platform::Dictionary userInfo;
        userInfo.set(kJQResponseErrorMessage, std::move(message));
        postOnMain(kJQNotifyQuoteMainlandCardUsedOverseas, nullptr, std::move(userInfo));
        return;
      }
      case 11: postOnMain(kJQNotifyShouldShowFreeQuoteTips, nullptr, {}); return;
      default: return;
    }
  }
  if (category == 1 && type == 0) {
    uint16_t n = 0;
    if (!r.read_be(n).ok()) return;
    platform::Dictionary counts;
    // Each pair becomes one entry keyed by its kind in decimal: n = 2 with the pairs (1, 3) and
    // (4, 0) gives "1" = 3 and "4" = 0. If a pair is missing, the method returns and no partial
    // set of counts is posted.
    for (uint16_t i = 0; i < n; ++i) {
      uint16_t kind = 0, count = 0;
      if (!r.read_be(kind).read_be(count).ok()) return;
      counts.set(std::to_string(kind), platform::Value(count));
    }
    postOnMain(kJQNotifyTipsCount, nullptr, std::move(counts));
    return;
  }
  if (category == 1 && type == 1) {
    uint8_t unused8 = 0;
    uint32_t unused32 = 0, duration = 0;
    std::string title, content;
    if (!r.read_be(unused8).read_be(unused32).read_be(duration).read_str8(title).read_str16(content).ok()) return;
    auto user = sessionUser();
    auto keySource = webSessionKeySource_.get();
    // The identifier is a main-queue property: the text is finished there.
    performBlockInMainThread([this, user, keySource, duration, title = std::move(title),
                              content = std::move(content)]() mutable {
      std::string uid = user && user->identifier() ? *user->identifier() : std::string();
      content = replaceAll(std::move(content), "<uid>", uid);
      // The key source is called only when the notice contains "<key>", and then on the main
      // thread. The key is percent-encoded before it goes in; with no source or no key the
      // placeholder is replaced by nothing.
      if (content.find("<key>") != std::string::npos) {
        const auto key = keySource ? keySource() : std::nullopt;
        content = replaceAll(std::move(content), "<key>", jwPercentEncode(key.value_or("")));
      }
      platform::Dictionary userInfo;
      userInfo.set("title", std::move(title));
      userInfo.set("content", std::move(content));
      userInfo.set("displayDuration", platform::Value(duration));
      platform::NotificationCenter::defaultCenter().post(kJQNotifyServerNotice, this, std::move(userInfo));
    });
    return;
  }
}

// ---- password changes (1021, 1022)

void JQOrderHandler::sessionChangePasswordFrom(const std::string& oldPassword, const std::string& newPassword,
                                               bool tradding) {
  // For a trade-password change `oldPassword` is not used: the digest in the login key slot is
  // sent in its place. A login-password change sends the digest of the old password given.
  std::array<uint8_t, 16> oldDigest = tradding ? read_key_slot(clt_key_slot::login) : md5Of(oldPassword);
  std::array<uint8_t, 16> newDigest = md5Of(newPassword);
  if (tradding) {
    // There is one slot for a pending change, so a second change replaces the first one's digest,
    // which is overwritten beforehand. The mutex is needed because the reply decoder and the
    // logout wipe touch the same slot.
    std::lock_guard lock(mutex_);
    if (newTradingPasswordDigest_) OPENSSL_cleanse(newTradingPasswordDigest_->data(), 16);
    newTradingPasswordDigest_ = newDigest;
  }
  const uint64_t userID = sessionUserID();
  // The body is the user ID and two digests, each behind its length: 8 + 2 + 16 + 2 + 16 = 44
  // bytes. The writer clears its own copies after writing them, so it is good for one call only; a
  // second call would write zeros.
  writeCommand(
      tradding ? JQSessionCommandChangeTradePassword : JQSessionCommandChangePassword, true, platform::Value(),
      [userID, oldDigest, newDigest](util_byteios_net& w) mutable {
        w.write_be(userID).write_be(uint16_t{16}).write(oldDigest.data(), 16);
        w.write_be(uint16_t{16}).write(newDigest.data(), 16);
        OPENSSL_cleanse(oldDigest.data(), 16);
        OPENSSL_cleanse(newDigest.data(), 16);
      },
      nullptr);
  // The writer captured copies, so these locals have to be wiped separately.
  OPENSSL_cleanse(oldDigest.data(), 16);
  OPENSSL_cleanse(newDigest.data(), 16);
}

void JQOrderHandler::sessionChangePasswordDecode(jw_packer& packer) {
  // Both password commands share this decoder, and the command in the reply's head tells them
  // apart. Only a successful trade-password change has a digest to store; a login-password change
  // just reports its outcome.
  const bool trading = packer.incoming_head().command == JQSessionCommandChangeTradePassword;
  auto& r = packer.reader();
  uint8_t result = 0;
  uint64_t echo = 0;
  std::optional<std::string> error;
  if (!r.read_be(result).read_be(echo).ok()) {
    error = "未知错误";
  } else if (result != 0) {
    uint8_t code = 0;
    r.read_be(code);
    error = fmt::format("ServerError code:{} description:{}", code, resultCodeText(code));
  } else if (trading) {
    std::optional<std::array<uint8_t, 16>> digest;
    {
      std::lock_guard lock(mutex_);
      // The digest is moved out of the slot under the lock and used after it is released, so
      // mutex_ is not held while the user object is called.
      digest = newTradingPasswordDigest_;
      if (newTradingPasswordDigest_) OPENSSL_cleanse(newTradingPasswordDigest_->data(), 16);
      newTradingPasswordDigest_.reset();
    }
    // Stored in the user, later logins replay the new password.
    if (auto user = sessionUser()) {
      user->setHasTradePassword(true);
      // If a logout has emptied the slot in the meantime, there is no digest and the user's stored
      // one stays as it is.
      if (digest) user->setOrderPassword(*digest);
    }
    if (digest) OPENSSL_cleanse(digest->data(), 16);
  }
  platform::Dictionary userInfo;
  // Observers tell success from failure by this entry: it is absent when the change was accepted.
  if (error) userInfo.set(kJQResponseErrorMessage, *error);
  postOnMain(kJQNotifyPasswordChangeResponsed, nullptr, std::move(userInfo));
}

// ---- push token (1201) and switch user (2011)

void JQOrderHandler::pushNotificationTokenSet(const std::string& token) {
  const uint64_t userID = sessionUserID();
  writeCommand(
      JQSessionCommandPushNotificationTokenSet, true, platform::Value(),
      [userID, token](util_byteios_net& w) { w.write_be(userID).write_str8(token); }, nullptr);
}

void JQOrderHandler::pushNotificationTokenSetDecode(jw_packer& packer) {
  uint8_t result = 0;
  packer.reader().read_be(result);
}

void JQOrderHandler::switchUser() { writeUserRequest(JQSessionCommandSwitchUser); }

void JQOrderHandler::switchUserDecode(jw_packer& packer) {
  uint8_t result = 0;
  uint64_t echo = 0;
  packer.reader().read_be(result).read_be(echo);
}

// ---- trade password (2006)

void JQOrderHandler::orderPassowrd(const std::optional<std::string>& password) {
  if (!password) {
    // Decided on the queue, in order with the login reply that would replay
    // what the lock is meant to forget.
    std::weak_ptr<JQBaseHandler> weak = weak_from_this();
    // The weak pointer keeps a queued lock from prolonging the handler's life; if the handler is
    // gone by then, the lock is dropped.
    dispatchQueue()->async([weak] {
      if (auto self = std::static_pointer_cast<JQOrderHandler>(weak.lock())) self->lockOrderPassword();
    });
    return;
  }
  // An unlock is written straight from the calling thread, unlike the lock above. This local
  // digest is wiped afterwards, while the copy kept with the attempt waits for the reply.
  std::optional<PasswordDigest> digest = md5Of(*password);
  writeOrderPassword(digest);
  OPENSSL_cleanse(digest->data(), digest->size());
}

void JQOrderHandler::lockOrderPassword() {
  if (!isLoginSuccess()) {
    // Nothing to lock on the server: the next login replays nothing.
    if (auto user = sessionUser()) user->setOrderPassword(std::nullopt);
    return;
  }
  // Set before the request is written, so that neither its reply nor a later login can find the
  // flag still unset.
  lockPending_.store(true);
  writeOrderPassword(std::nullopt);
}

void JQOrderHandler::replayOrderPassword() {
  auto user = sessionUser();
  // The exchange reads and clears the flag in one step, so a lost lock is applied once. Example: a
  // lock is sent, the connection drops and the user logs in again; the stored digest is forgotten
  // and no 2006 is sent. After a new accepted unlock, the next login replays as usual.
  if (lockPending_.exchange(false)) {
    // The lock's reply was lost with its connection: the lock still holds.
    if (user) user->setOrderPassword(std::nullopt);
    return;
  }
  if (!user) return;
  if (auto digest = user->orderPassword()) {
    writeOrderPassword(digest);
    OPENSSL_cleanse(digest->data(), digest->size());
  }
}

// Each request gets its own number, starting at 1, and is entered in the map before it is written,
// so its reply finds it. The number travels as the command's context and leads orderPasswordDecode
// back to the digest that this very request sent, even when several are unanswered.
void JQOrderHandler::writeOrderPassword(const std::optional<PasswordDigest>& digest) {
  uint64_t attempt = 0;
  {
    std::lock_guard lock(mutex_);
    attempt = ++lastPasswordAttempt_;
    passwordAttempts_[attempt] = digest;
  }
  const uint64_t userID = sessionUserID();
  writeCommand(
      JQSessionCommandOrderPassword, true, platform::Value(attempt),
      [userID, digest = std::optional<PasswordDigest>(digest)](util_byteios_net& w) mutable {
        // An unlock is 8 + 1 + 2 + 16 = 27 bytes: user ID, flag 1, length, digest. A lock is the
        // user ID and flag 0, 9 bytes. The writer clears its digest copy, so it too serves a
        // single call.
        w.write_be(userID);
        if (digest) {
          w.write_be(uint8_t{1}).write_be(uint16_t{16}).write(digest->data(), 16);
          OPENSSL_cleanse(digest->data(), digest->size());
        } else {
          w.write_be(uint8_t{0});
        }
      },
      nullptr);
}

void JQOrderHandler::orderPasswordDecode(jw_packer& packer) {
  // The attempt this reply answers, whether or not it can be read.
  bool known = false;
  std::optional<PasswordDigest> sent;
  if (const auto attempt = contextForSerial(packer.incoming_head().serial).asUInt64()) {
    std::lock_guard lock(mutex_);
    // `known` is needed beside `sent`, because an empty `sent` means a lock only if the attempt
    // was found. An attempt wiped by a logout is not found: its late reply is still announced, but
    // cannot put a digest back into the user.
    if (auto it = passwordAttempts_.find(*attempt); it != passwordAttempts_.end()) {
      known = true;
      sent = it->second;
      if (it->second) OPENSSL_cleanse(it->second->data(), it->second->size());
      passwordAttempts_.erase(it);
    }
  }
  auto& r = packer.reader();
  uint8_t result = 0;
  uint64_t echo = 0;
  if (r.read_be(result).read_be(echo).ok()) {
    // Every readable reply to a lock ends the pending state, whatever its result, so the next
    // login does not apply the lock again.
    if (known && !sent) lockPending_.store(false);
    platform::Dictionary userInfo;
    userInfo.set(kJQResponseResultCode, platform::Value(result));
    if (known && !sent) userInfo.set(kJQOrderPasswordLockAnswer, true);
    // Result 255 alone is followed by a two-byte error code; if that is missing, the notification
    // carries just the result.
    if (result == 255) {
      uint16_t code = 0;
      if (r.read_be(code).ok()) userInfo.set(kJQResponseErrorMessage, resultCodeText(code));
    } else if (result == 0 && known) {
      // What this request sent is what the server accepted.
      if (auto user = sessionUser()) user->setOrderPassword(sent);
    }
    postOnMain(kJQNotifyOrderPasswordResponse, nullptr, std::move(userInfo));
  }
  if (sent) OPENSSL_cleanse(sent->data(), sent->size());
}

// The bytes are overwritten before the entries are freed, since freeing alone would leave them in
// memory. lastPasswordAttempt_ is not reset: if attempt 3 is wiped, the next is 4, so a late reply
// to 3 cannot be taken for a newer request.
void JQOrderHandler::wipePasswordDigests() {
  std::lock_guard lock(mutex_);
  for (auto& [attempt, digest] : passwordAttempts_)
    if (digest) OPENSSL_cleanse(digest->data(), digest->size());
  passwordAttempts_.clear();
  if (newTradingPasswordDigest_) OPENSSL_cleanse(newTradingPasswordDigest_->data(), 16);
  newTradingPasswordDigest_.reset();
}

void JQOrderHandler::clearOrderPassword() {
  wipePasswordDigests();
  // Again after whatever the queue still holds of the ended session.
  std::weak_ptr<JQBaseHandler> weak = weak_from_this();
  dispatchQueue()->async([weak] {
    if (auto self = std::static_pointer_cast<JQOrderHandler>(weak.lock())) {
      self->wipePasswordDigests();
      // Cleared on the queue because a lock queued earlier may set it just before this block runs.
      // Left set, it would make the next login discard the user's digest instead of replaying it.
      self->lockPending_.store(false);
    }
  });
}

bool JQOrderHandler::hasOrderPasswordDigest() const {
  std::lock_guard lock(mutex_);
  return !passwordAttempts_.empty() || newTradingPasswordDigest_.has_value();
}
