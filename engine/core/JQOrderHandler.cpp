/*
 * Runs the trade session: it sends the login, decodes the login, keep-alive and key-update
 * replies, and routes the other commands to their decoders. A successful login reply is the
 * turning point, as it fills in the user, timing, server addresses and keys before userDidLogined
 * starts the requests that depend on them. Decoders share the packer's one reader, so fields must
 * be consumed in wire order. Some changes to the user and app data are posted to the main thread
 * instead of being made where the reply is decoded.
 */
#include "engine/core/JQOrderHandler.h"

#include <nlohmann/json.hpp>

#include "engine/core/JQOrderHandlerErrorTable.h"

#include "engine/core/JQAppData.h"
#include "engine/core/JQCommands.h"
#include "engine/core/JQUserData.h"
#include "engine/core/NSPathEx.h"
#include "engine/wire/BoundedInflate.h"
#include "engine/wire/clt_crypt.h"
#include "engine/wire/clt_key_store.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <openssl/crypto.h>

#include <filesystem>

namespace {

// The device ID travels behind a one-byte count, like the login name, so 127 bytes fit. login()
// shortens a longer ID to this size, while an oversized login name makes the writer fail.
constexpr size_t kMaxDeviceIDBytes = 127;
constexpr uint8_t kClientKind = 0x61;  // "a"

std::shared_ptr<JQUserData> currentUser(const JQAppData* data) { return data ? data->user() : nullptr; }

// Gives 0 when there is no app data or no user, and writeUserRequest then sends that 0 as the ID.
uint64_t currentUserID(const JQAppData* data) {
  auto user = currentUser(data);
  return user ? user->userID() : 0;
}

// A UTF-8 text cut to at most `limit` bytes without splitting a character.
std::string cutUtf8(std::string text, size_t limit) {
  if (text.size() <= limit) return text;
  // text[end] is the first byte to be dropped, and it exists because the text is longer than the
  // limit. While it is a continuation byte (10xxxxxx) the cut would fall inside a character, so it
  // moves back. With limit 127 and a three-byte character at 126 to 128, byte 127 is a
  // continuation and byte 126 a lead byte, so 126 bytes remain.
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

}  // namespace

JQOrderHandler::JQOrderHandler(std::shared_ptr<platform::SerialQueue> queue, std::shared_ptr<JQAppData> data)
    : JQSimulationHandler(std::move(queue), std::move(data)) {
  setName("trade");
  setPort(9527);
}

// Hands back an owning pointer, so the handler stays alive for the caller even if the setter
// replaces it meanwhile. It can be null, which sessionLoginDecode checks for.
std::shared_ptr<JQBaseHandler> JQOrderHandler::quoteHandler() const { return quoteHandler_.get(); }
void JQOrderHandler::setQuoteHandler(std::shared_ptr<JQBaseHandler> handler) { quoteHandler_.set(std::move(handler)); }
void JQOrderHandler::setQuoteUserDidLogined(std::function<void()> steps) { quoteUserDidLogined_.set(std::move(steps)); }
void JQOrderHandler::setWebSessionKeySource(std::function<std::optional<std::string>()> source) {
  webSessionKeySource_.set(std::move(source));
}
std::shared_ptr<JQSimulationHandler> JQOrderHandler::simulationHandler() const { return simulationHandler_.get(); }
void JQOrderHandler::setSimulationHandler(std::shared_ptr<JQSimulationHandler> handler) {
  simulationHandler_.set(std::move(handler));
}
std::shared_ptr<JQUTradeManangerInterface> JQOrderHandler::usTradeMananger() const { return usTradeMananger_.get(); }
void JQOrderHandler::setUsTradeMananger(std::shared_ptr<JQUTradeManangerInterface> manager) {
  usTradeMananger_.set(std::move(manager));
}

// A suggested upgrade still counts as logged in, since that reply went through the full login
// setup. A forced upgrade does not.
bool JQOrderHandler::isLoginSuccess() const {
  const int s = connectionStatus();
  return s == JQHandlerConnectionStatusLoginSuccess || s == JQHandlerConnectionStatusLoginUpgradeSuggested;
}

// ---- login

void JQOrderHandler::login() {
  // Comes before writeCommand below, so the new login command is not among those dropped.
  dropCommandsOfEarlierConnections();
  {
    // Unlocks of the lost connection get no reply any more.
    std::lock_guard lock(mutex_);
    // Clearing the map frees the digests without overwriting them, so the bytes are wiped first.
    // An attempt may hold no digest, hence the test.
    for (auto& [attempt, digest] : passwordAttempts_)
      if (digest) OPENSSL_cleanse(digest->data(), digest->size());
    passwordAttempts_.clear();
  }
  auto user = currentUser(appData().get());
  auto* data = appData().get();
  const std::string loginName = user ? user->login() : std::string();
  const std::string deviceID = cutUtf8(data ? data->appMac() : std::string(), kMaxDeviceIDBytes);
  const uint8_t first = firstLogin() ? 1 : 0;
  // The user's current state: the quote login or a quote-server move may
  // have changed it since the last trade login.
  const auto quoteState = static_cast<uint8_t>(user ? user->quoteServerState() : JQQuoteServerStateUnknown);
  // The version that sessionLoginDecodeErrorCodes saved with the last error table it accepted, so
  // the login tells the server which table this client has.
  const auto version = static_cast<uint32_t>(platform::UserDefaults::standardUserDefaults().integerForKey(kJQErrorCodeVersion));
  if (loginName.size() > 255) LOG_ERROR("[{}] login name of {} bytes cannot be sent", name(), loginName.size());
  // The lambda copies its fields, so the writer does not depend on the locals of this call. The
  // order of the writes is the wire layout and must not change.
  writeCommand(
      JQSessionCommandLogin, false, platform::Value(),
      [=](util_byteios_net& w) {
        // A name too long for its count fails the writer, so nothing is sent.
        w.write_str8(loginName)
            .write_be(first)
            .write_be(uint32_t{0})
            .write_be(quoteState)
            .write_str8(deviceID)
            .write_be(kClientKind)
            .write_be(version)
            .write_be(uint32_t{0});
      },
      nullptr);
  // Skipped when the status is already LoggingIn, so a repeated login does not report the same
  // state twice.
  if (connectionStatus() != JQHandlerConnectionStatusLoggingIn) reportStatus(JQHandlerConnectionStatusLoggingIn, nullptr);
}

// The first byte picks the outcome: 0 accepted, 1 redirect, 2 busy, 3 forced upgrade, 255 refused
// with a text, anything else unknown. Each branch only fills in status, code and texts, and the
// single finishLogin at the end reports them. The status starts as LoginError, so a branch that
// fails to read its fields ends as an error.
void JQOrderHandler::sessionLoginDecode(jw_packer& packer) {
  auto& r = packer.reader();
  int status = JQHandlerConnectionStatusLoginError;
  int code = 0;
  // Set when a field is missing, and the texts are then replaced by a common unpacking error. The
  // code still tells where reading stopped: 7 at the result byte, 2 in the fixed fields, 1 in the
  // server list, 3 in the redirect address.
  bool unreadable = false;
  std::string description;
  std::string reason;
  bool hasError = false;

  uint8_t result = 0;
  if (!r.read_be(result).ok()) {
    code = 7;
    unreadable = true;
  } else if (result == 0) {
    uint64_t userID = 0;
    uint32_t unused = 0;
    uint32_t serviceType = 0;
    uint64_t sessionID = 0;
    uint8_t tradeKey[16];
    uint8_t webKey[16];
    std::string prefix;
    uint16_t keyInterval = 0;
    uint16_t aliveInterval = 0;
    uint32_t token = 0;
    uint64_t serverTime = 0;
    uint8_t upgrade = 0;
    r.read_be(userID).read_be(unused).read_be(serviceType).read_be(sessionID);
    r.read(tradeKey, 16).read(webKey, 16).read_str8(prefix);
    r.read_be(keyInterval).read_be(aliveInterval).read_be(token).read_be(serverTime).read_be(upgrade);
    // One check covers all the reads above, because a failed reader stays failed. The key arrays
    // have no initial value, so they must not be used before this point.
    if (!r.ok()) {
      code = 2;
      unreadable = true;
    } else {
      uint8_t wireState = 0;
      // A zero byte leaves the user's state as it is. If the byte is missing, the reader has
      // failed and the server list below ends with code 1.
      if (r.read_be(wireState).ok() && wireState != 0) {
        const auto quoteServerState = static_cast<JQQuoteServerState>(wireState);
        if (quoteServerState > JQQuoteServerStateDelayed)
          LOG_WARN("[{}] login reply names quote server state {}; kept as unknown kind", name(), wireState);
        if (auto user = currentUser(appData().get())) {
          performBlockInMainThread([user, quoteServerState] { user->setQuoteServerState(quoteServerState); });
        }
      }
      std::string hosts[4];
      uint16_t ports[4] = {};
      // All four pairs are read, although only index 2 (simulation) and index 3 (quote) are used,
      // because the error table follows them in the reply.
      for (int i = 0; i < 4; ++i) r.read_str8(hosts[i]).read_be(ports[i]);
      if (!r.ok()) {
        code = 1;
        // Upgrade value 3 stops here: no IDs, keys or server addresses are applied. Further down,
        // 0 means a plain success and any other value, such as 1, a success with an upgrade hint.
        unreadable = true;
      } else if (upgrade == 3) {
        status = JQHandlerConnectionStatusForceUpgrade;
        reason = "登录强制升级提示";
        hasError = true;
      } else {
        auto user = currentUser(appData().get());
        auto* data = appData().get();
        // Set directly rather than posted to the main thread, because the requests started by
        // userDidLogined run before this method returns, and writeUserRequest reads the ID from
        // the user.
        if (user) {
          user->setUserID(userID);
          user->setSessionID(sessionID);
        }
        publishServerTime(serverTime);
        setAliveInterval(aliveInterval);
        setKeyInterval(keyInterval);
        setSecurityToken(token);
        if (auto quote = quoteHandler()) {
          quote->setServer(hosts[3]);
          quote->setPort(ports[3]);
        }
        if (auto simulation = simulationHandler()) {
          simulation->setServer(hosts[2]);
          simulation->setPort(ports[2]);
        }
        // Both keys are in place before userDidLogined and replayOrderPassword begin the traffic
        // of the new session. The stack copies are wiped as soon as they have been handed over.
        set_trade_session_key(tradeKey);
        set_web_key(webKey);
        OPENSSL_cleanse(tradeKey, sizeof tradeKey);
        OPENSSL_cleanse(webKey, sizeof webKey);
        if (user) {
          // Keeps only the lowest eight bits of the service type: 0x00000102 becomes 0x02.
          const auto low = static_cast<uint8_t>(serviceType);
          performBlockInMainThread([user, low] { user->setServiceType(low); });
        }
        if (data) data->setWebLinkPrefix(prefix);
        initDefaultSettings();
        userDidLogined();
        replayOrderPassword();
        // The table is the last part of the reply and its result is ignored, so a missing or
        // malformed table does not spoil a login that has otherwise succeeded.
        sessionLoginDecodeErrorCodes(r);
        if (shouldLogConnectionStatus()) LOG_WARN("[{}] 登录成功 {} {}", name(), aliveInterval, keyInterval);
        if (upgrade == 0) {
          status = JQHandlerConnectionStatusLoginSuccess;
        } else {
          status = JQHandlerConnectionStatusLoginUpgradeSuggested;
          reason = "登录建议升级提示";
          hasError = true;
        }
      }
    }
  } else if (result == 1) {
    std::string host;
    uint16_t port = 0;
    if (r.read_str8(host).read_be(port).ok()) {
      setRedirectedServer(host);
      setRedirectedPort(port);
      status = JQHandlerConnectionStatusRedirect;
    } else {
      code = 3;
      unreadable = true;
    }
  } else if (result == 2) {
    uint16_t delay = 0;  // a missing delay reads as 0
    r.read_be(delay);
    status = JQHandlerConnectionStatusServerBusy;
    code = 101;
    description = "登录服务器繁忙";
    reason = fmt::format("服务器繁忙，需要延时{}秒后再连接。", delay);
    hasError = true;
  } else if (result == 3) {
    status = JQHandlerConnectionStatusForceUpgrade;
    code = 102;
    reason = "登录返回结果：强制升级";
    hasError = true;
  } else if (result == 255) {
    // The whole text is read through the bounded reader, however long.
    std::string text;
    r.read_str16(text);
    status = JQHandlerConnectionStatusLoginFailed;
    code = 100;
    description = text;
    reason = fmt::format("登录失败，服务器提示原因：{}", text);
    hasError = true;
  } else {
    code = 103;
    description = "登录错误，未知登录结果";
    reason = fmt::format("未知登录返回结果:{}", result);
    hasError = true;
  }
  if (unreadable) {
    status = JQHandlerConnectionStatusLoginError;
    description = "登录错误";
    reason = "登录解包错误";
    hasError = true;
  }
  if (shouldLogConnectionStatus()) {
    if (!reason.empty()) LOG_WARN("{} error code:{}", reason, code);
    if (!description.empty()) LOG_WARN("{} error code:{}", description, code);
  }
  platform::ErrorPtr error;
  // A plain success and a redirect leave hasError false, so finishLogin gets a null error for
  // them.
  if (hasError && (!description.empty() || !reason.empty()))
    error = platform::makeError(errorDomain(), code, description, reason);
  finishLogin(status, error);
}

std::optional<std::vector<uint8_t>> JQOrderHandler::inflateExactly(const uint8_t* compressed, uint32_t length,
                                                                   uint32_t plainLength) {
  if (length == 0 || plainLength == 0) return std::nullopt;
  // Caps the output by the compressed size, so a small block cannot claim a huge result. If the
  // ratio were 100, 10 compressed bytes could name at most 1000 plain bytes. Past the next check,
  // limit equals plainLength.
  const uint64_t limit = std::min<uint64_t>(plainLength, kMaxInflationRatio * length);
  if (limit < plainLength) return std::nullopt;  // could never reach the named size
  auto out = compression::inflateBounded(compressed, length, static_cast<size_t>(limit));
  // A shorter result is refused too: the caller gets exactly the named size or nothing.
  if (!out || out->size() != plainLength) return std::nullopt;
  return out;
}

// Reads a version, a 16-bit count and then that many entries of a code with three texts. One
// truncated entry rejects the whole table, so a partial one never replaces the current codes. If a
// code appears twice, the later entry wins.
std::optional<JQOrderHandler::ErrorTable> JQOrderHandler::parseErrorTable(const std::vector<uint8_t>& plain) {
  util_byteios_net r(plain.data(), static_cast<uint32_t>(plain.size()));
  ErrorTable table;
  uint16_t count = 0;
  if (!r.read_be(table.version).read_be(count).ok()) return std::nullopt;
  // Makes a table with count 0 an empty object instead of JSON null.
  table.codes = nlohmann::json::object();
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t code = 0;
    std::string zh, hk, en;
    if (!r.read_be(code).read_str8(zh).read_str8(hk).read_str8(en).ok()) return std::nullopt;
    // JSON object keys are text, so code 101 is stored under "101".
    table.codes[std::to_string(code)] = {{"zh", zh}, {"hk", hk}, {"en", en}};
  }
  return table;
}

// Returns true only when a new table was accepted. A compressed size of 0, or no sizes at all,
// means there is no table, and the current codes stay.
bool JQOrderHandler::sessionLoginDecodeErrorCodes(util_byteios_net& r) {
  uint32_t c = 0;
  uint32_t u = 0;
  if (!r.read_be(c).read_be(u).ok() || c == 0) return false;
  // The size comes from the reply, so it is checked against the bytes left before the pointer is
  // handed to the inflater.
  if (c > r.remaining()) {
    LOG_WARN("[{}] error table of {} bytes exceeds the reply", name(), c);
    return false;
  }
  // Taken before skip, which moves the read position past the block.
  const uint8_t* compressed = r.data() + r.read_position();
  r.skip(c);
  auto plain = inflateExactly(compressed, c, u);
  if (!plain) {
    LOG_WARN("[{}] error table refused: {} compressed bytes do not inflate to {}", name(), c, u);
    return false;
  }
  auto table = parseErrorTable(*plain);
  if (!table) {
    LOG_WARN("[{}] error table refused: malformed entries", name());
    return false;
  }
  auto codes = std::make_shared<const nlohmann::json>(std::move(table->codes));
  if (auto* data = appData().get()) data->setErrorCodes(codes);
  const auto file = std::filesystem::path(NSPathEx::docPath()) / "errors.dat";
  if (!platform::KeyedArchive::archiveRootValue(*codes, file, disk()))
    LOG_ERROR("[{}] cannot write {}", name(), file.string());
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  defaults.setInteger(table->version, kJQErrorCodeVersion);
  defaults.synchronize();
  return true;
}

// ---- after login

void JQOrderHandler::userDidLogined() {
  // Runs inside sessionLoginDecode, after the user ID and keys are set, and the requests below
  // rely on that order. Without a US manager the US part is left out.
  JQSimulationHandler::userDidLogined();
  sessionSettingsDownload();
  getLastLoginData();
  userInfoGet();
  if (auto us = usTradeMananger()) {
    us->switchUser();
    us->requestBasicInfo();
    us->requestCashInfo();
    us->requestStatistics();
    us->requestOrders();
    us->requestTrades();
    us->requestPositions();
  }
}

void JQOrderHandler::writeUserRequest(uint16_t command) {
  // Read now and copied into the writer, so the request carries the user of this moment even if
  // the user changes later.
  const uint64_t userID = currentUserID(appData().get());
  writeCommand(command, true, platform::Value(), [userID](util_byteios_net& w) { w.write_be(userID); }, nullptr);
}

// ---- keep-alive and key update

void JQOrderHandler::keepAlive() { writeCommand(JQSessionCommandKeepAlive, true, platform::Value(), nullptr, nullptr); }

void JQOrderHandler::keepAliveDecode(jw_packer& packer) {
  // Marked before the body is read: any reply shows that the connection is alive, even one with a
  // nonzero result. Only result 0 updates the server time.
  setKeepAliveReceived(true);
  auto& r = packer.reader();
  uint8_t result = 0;
  uint64_t serverTime = 0;
  if (r.read_be(result).read_be(serverTime).ok() && result == 0) {
    publishServerTime(serverTime);
  }
}

void JQOrderHandler::publishServerTime(uint64_t serverTime) {
  if (!appData()) return;
  // The weak pointer keeps a queued block from prolonging the life of the app data; if that is
  // gone by then, the block does nothing.
  performBlockInMainThread([weak = std::weak_ptr<JQAppData>(appData()), serverTime] {
    if (auto data = weak.lock()) data->setServerTime(static_cast<double>(serverTime));
  });
}

void JQOrderHandler::keyUpdate() { writeCommand(JQSessionCommandKeyUpdate, true, platform::Value(), nullptr, nullptr); }

void JQOrderHandler::keyUpdateDecode(jw_packer& packer) {
  auto& r = packer.reader();
  uint8_t result = 0;
  // Tells the failures apart in the log: 3 no result byte, 2 refused by the server, 1 keys cut
  // short. Success returns early, so the log line at the end is reached only on failure.
  int local = 0;
  if (!r.read_be(result).ok()) {
    local = 3;
  } else if (result != 0) {
    local = 2;
  } else {
    setKeyUpdateReceived(true);
    uint8_t tradeKey[16];
    uint8_t webKey[16];
    // Both keys are read before either is installed, so a short reply cannot leave a new trade key
    // beside an old web key.
    if (r.read(tradeKey, 16).read(webKey, 16).ok()) {
      set_trade_session_key(tradeKey);
      set_web_key(webKey);
      OPENSSL_cleanse(tradeKey, sizeof tradeKey);
      OPENSSL_cleanse(webKey, sizeof webKey);
      return;
    }
    local = 1;
  }
  LOG_ERROR("[{}] key update fail, result_code {}, local_result_code {}", name(), result, local);
}

// ---- dispatcher

void JQOrderHandler::decodePacker(jw_packer& packer) {
  const uint16_t c = packer.incoming_head().command;
  const uint32_t serial = packer.incoming_head().serial;
  // Commands above 10000 belong entirely to the base class, so this path returns without touching
  // the command entry here. Unknown commands up to 10000 also reach the base through the default
  // case, but their entry is erased below.
  if (c > 10000) {
    JQSimulationHandler::decodePacker(packer);
    return;
  }
  // Fetched before the switch, as the entry for this serial is erased at the end. It goes to the
  // US decoders that take a context along with the reply.
  const platform::Value context = contextForSerial(serial);
  auto us = usTradeMananger();
  // Without a US manager the reply is dropped undecoded, yet its command entry is still erased.
  // The local pointer keeps the manager alive during the call.
  auto withUS = [&](auto&& call) {
    if (us) call(*us);
  };
  switch (c) {
    case JQSessionCommandLogin: sessionLoginDecode(packer); break;
    case JQSessionCommandKeepAlive: keepAliveDecode(packer); break;
    case JQSessionCommandKeyUpdate: keyUpdateDecode(packer); break;
    case JQSessionCommandMessage: messageDecode(packer); break;
    case JQSessionCommandLastLoginData: getLastLoginDataDecode(packer); break;
    case JQSessionCommandChangePassword:
    case JQSessionCommandChangeTradePassword: sessionChangePasswordDecode(packer); break;
    case JQSessionCommandAgreeToUseFreeQuote: userAgreeToUseFreeQuoteDecode(packer); break;
    case JQSessionCommandUserInfo: userInfoGetDecode(packer); break;
    case JQSessionCommandUserInfoPush: userInfoPushDecode(packer); break;
    case JQSessionCommandSettingsUpload: sessionSettingsUploadDecode(packer); break;
    case JQSessionCommandSettingsDownload: sessionSettingsDownloadDecode(packer); break;
    case JQSessionCommandSettingsPush: sessionSettingsPushDecode(packer); break;
    case JQSessionCommandTipList: tipListDecode(packer); break;
    case JQSessionCommandTipMark: tipMarkDecode(packer); break;
    case JQSessionCommandQuoteServerSwitch: quoteServerSwitchDecode(packer); break;
    case JQSessionCommandPushNotificationTokenSet: pushNotificationTokenSetDecode(packer); break;
    case JQSessionCommandOrderPassword: orderPasswordDecode(packer); break;
    case JQSessionCommandSwitchUser: switchUserDecode(packer); break;
    case JQSessionCommandOrderErrorPush:
    case JQSessionCommandTriggerOrderErrorPush: errorMessageDecode(packer); break;
    case JQUTradeCommandSwitchUser: withUS([&](auto& m) { m.switchUserDecode(packer); }); break;
    case JQUTradeCommandBasicInfo: withUS([&](auto& m) { m.basicInfoRequestDecode(packer); }); break;
    case JQUTradeCommandBasicInfoPush: withUS([&](auto& m) { m.basicInfoPushDecode(packer); }); break;
    case JQUTradeCommandCashInfo: withUS([&](auto& m) { m.cashInfoRequestDecode(packer); }); break;
    case JQUTradeCommandCashInfoPush: withUS([&](auto& m) { m.cashInfoPushDecode(packer); }); break;
    case JQUTradeCommandPositions: withUS([&](auto& m) { m.positionsRequestDecode(packer, context); }); break;
    case JQUTradeCommandPositionPush: withUS([&](auto& m) { m.positionPushDecode(packer); }); break;
    case JQUTradeCommandTrades: withUS([&](auto& m) { m.tradesRequestDecode(packer, context); }); break;
    case JQUTradeCommandTradesPush: withUS([&](auto& m) { m.tradesPushDecode(packer); }); break;
    case JQUTradeCommandOrders: withUS([&](auto& m) { m.ordersRequestDecode(packer, context); }); break;
    case JQUTradeCommandOrdersPush: withUS([&](auto& m) { m.ordersPushDecode(packer); }); break;
    case JQUTradeCommandOrderMake: withUS([&](auto& m) { m.orderMakeDecode(packer); }); break;
    case JQUTradeCommandOrderSetting: withUS([&](auto& m) { m.orderSettingDecode(packer); }); break;
    case JQUTradeCommandOrderEdit: withUS([&](auto& m) { m.orderEditDecode(packer); }); break;
    case JQUTradeCommandStatistics: withUS([&](auto& m) { m.statisticsRequestDecode(packer); }); break;
    case JQUTradeCommandStatisticsPush: withUS([&](auto& m) { m.statisticsPushDecode(packer); }); break;
    case JQUTradeCommandHistoryDates: withUS([&](auto& m) { m.historyDatesRequestDecode(packer, context); }); break;
    case JQUTradeCommandTradeHistory:
    case JQUTradeCommandOrderHistory: withUS([&](auto& m) { m.historyRequestDecode(packer, context); }); break;
    default: JQSimulationHandler::decodePacker(packer); break;
  }
  // Comes after the switch, so a decoder can still look up its own command while it runs.
  commands().erase(serial);
}
