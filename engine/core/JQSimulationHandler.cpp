/*
 * Runs the login, keep-alive and key-update exchange of a session and hands trade replies to the
 * trade manager. Replies enter through decodePacker, which picks a decoder by command number and
 * then forgets the command's serial. A login reply sets up the session key and intervals, starts
 * the trade manager's first requests, and ends in finishLogin, which reports the new status. The
 * user's IDs come from the application data at the moment of login.
 */
#include "engine/core/JQSimulationHandler.h"

#include "engine/core/JQAppData.h"
#include "engine/core/JQCommands.h"
#include "engine/core/JQUserData.h"
#include "engine/wire/clt_key_store.h"
#include "platform/Log.h"

namespace {

struct LoginUser {
  uint64_t userID = 0;
  uint64_t sessionID = 0;
};

// Without application data or a user both IDs are 0. The user is fetched once, so both IDs come
// from the same user object.
LoginUser simulationUser(const JQAppData* data) {
  auto user = data ? data->user() : nullptr;
  return user ? LoginUser{user->userID(), user->sessionID()} : LoginUser{};
}

}  // namespace

JQSimulationHandler::JQSimulationHandler(std::shared_ptr<platform::SerialQueue> queue, std::shared_ptr<JQAppData> data)
    : JQBaseHandler(std::move(queue), std::move(data)) {
  setName("simul");
  setPort(9527);
}

std::shared_ptr<JQSubAccount> JQSimulationHandler::subAccount() const { return subAccount_.get(); }
void JQSimulationHandler::setSubAccount(std::shared_ptr<JQSubAccount> account) { subAccount_.set(std::move(account)); }
std::shared_ptr<JQHTradeManangerInterface> JQSimulationHandler::tradeManager() const { return tradeManager_.get(); }
void JQSimulationHandler::setTradeManager(std::shared_ptr<JQHTradeManangerInterface> manager) {
  tradeManager_.set(std::move(manager));
}

// An error is reported even if the status stays the same, so a second failed login in a row is
// still heard. An unchanged status without an error is dropped.
void JQSimulationHandler::finishLogin(int status, const platform::ErrorPtr& error) {
  if (status != connectionStatus() || error) reportStatus(status, error);
}

void JQSimulationHandler::login() {
  dropCommandsOfEarlierConnections();
  // Taken before the write and captured by value, so the body writer does not go back to the
  // application data. The body is user ID, session ID, a 32-bit zero and the user ID again, in
  // that order.
  const LoginUser user = simulationUser(appData().get());
  writeCommand(
      JQSessionCommandSimulationLogin, false, platform::Value(),
      [user](util_byteios_net& w) {
        w.write_be(user.userID).write_be(user.sessionID).write_be(uint32_t{0}).write_be(user.userID);
      },
      nullptr);
  // A login started while the status is already "logging in" does not report it a second time.
  if (connectionStatus() != JQHandlerConnectionStatusLoggingIn) reportStatus(JQHandlerConnectionStatusLoggingIn, nullptr);
}

void JQSimulationHandler::keepAlive() {
  writeCommand(JQSessionCommandSimulationKeepAlive, true, platform::Value(), nullptr, nullptr);
}
void JQSimulationHandler::keyUpdate() {
  writeCommand(JQSessionCommandSimulationKeyUpdate, true, platform::Value(), nullptr, nullptr);
}

// The first byte selects the layout of the rest: 0 is success, 1 a redirect, 2 a busy server, 255
// a refusal with a text. Any other value is reported as unknown with code 102.
void JQSimulationHandler::loginDecode(jw_packer& packer) {
  auto& r = packer.reader();
  uint8_t result = 0;
  // The pessimistic default: branches that cannot read their fields leave it alone and fill in
  // only the code and the texts.
  int status = JQHandlerConnectionStatusLoginError;
  int code = 0;
  std::string description;
  std::string reason;
  if (!r.read_be(result).ok()) {
    code = 2;
    description = "登录错误";
    reason = "登录解包错误";
  } else if (result == 0) {
    uint8_t key[16];
    uint16_t keyInterval = 0;
    uint16_t aliveInterval = 0;
    uint32_t token = 0;
    // The reads are chained and checked once afterwards. Key, intervals and token are applied
    // together or not at all, so a truncated reply leaves the earlier session values in place.
    r.read(key, sizeof key).read_be(keyInterval).read_be(aliveInterval).read_be(token);
    if (r.ok()) {
      set_simulation_session_key(key);
      setKeyInterval(keyInterval);
      setAliveInterval(aliveInterval);
      setSecurityToken(token);
      if (shouldLogConnectionStatus()) LOG_WARN("[{}] 登录成功", name());
      // Comes after the key is set and before finishLogin, so the trade manager's requests are
      // made before this method reports the success status.
      userDidLogined();
      status = JQHandlerConnectionStatusLoginSuccess;
    } else {
      code = 2;
      description = "登录错误";
      reason = "登录解包错误";
    }
  } else if (result == 1) {
    std::string host;
    uint16_t port = 0;
    // Server and port are stored only when both could be read, so a new host is not paired with an
    // old port.
    if (r.read_str8(host).read_be(port).ok()) {
      setRedirectedServer(host);
      setRedirectedPort(port);
      status = JQHandlerConnectionStatusRedirect;
    } else {
      code = 1;
      description = "登录错误";
      reason = "登录解包错误";
    }
  } else if (result == 2) {
    uint16_t seconds = 0;
    // The delay goes only into the reason text: 30 gives "需要延时30秒后再连接". No timer is started here.
    r.read_be(seconds);
    status = JQHandlerConnectionStatusServerBusy;
    code = 101;
    description = "模拟交易服务器繁忙";
    reason = fmt::format("服务器繁忙，需要延时{}秒后再连接。", seconds);
  } else if (result == 255) {
    std::string text;
    r.read_str16(text);
    status = JQHandlerConnectionStatusLoginFailed;
    code = 100;
    description = text;
    reason = fmt::format("登录失败，原因：{}", text);
  } else {
    code = 102;
    description = "登录错误，未知登录结果";
    reason = fmt::format("未知登录返回结果:{}", result);
  }
  platform::ErrorPtr error;
  // A redirect is a normal outcome like success, so both are reported without an error. All other
  // statuses carry one, and it is built even when status logging is off.
  if (status != JQHandlerConnectionStatusLoginSuccess && status != JQHandlerConnectionStatusRedirect) {
    if (shouldLogConnectionStatus()) {
      if (!reason.empty()) LOG_WARN("{} error code:{}", reason, code);
      LOG_WARN("{} error code:{}", description, code);
    }
    error = platform::makeError(errorDomain(), code, description, reason);
  }
  finishLogin(status, error);
}

void JQSimulationHandler::keepAliveDecode(jw_packer& packer) {
  // Set before the result is looked at: a reply with a failing result still shows that the server
  // answered.
  setKeepAliveReceived(true);
  uint8_t result = 0;
  if (!packer.reader().read_be(result).ok() || result != 0)
    LOG_ERROR("[{}] keep alive fail, result_code {}", name(), result);
}

void JQSimulationHandler::keyUpdateDecode(jw_packer& packer) {
  auto& r = packer.reader();
  uint8_t result = 0;
  if (!r.read_be(result).ok()) return;
  if (result != 0) {
    LOG_ERROR("[{}] key update fail, result_code {}", name(), result);
    return;
  }
  // Unlike keep-alive, the reply counts as received only once the result has been read and is 0.
  // An empty or refused reply returns earlier and leaves the flag as it was.
  setKeyUpdateReceived(true);
  uint8_t key[16];
  // The session key is replaced only when all 16 bytes were read; otherwise the current key stays
  // in use.
  if (r.read(key, sizeof key).ok()) set_simulation_session_key(key);
}

void JQSimulationHandler::userDidLogined() {
  auto manager = tradeManager();
  if (!manager) return;
  manager->requestAccountInfo();
  manager->switchUser();
  manager->requestOrders();
  manager->requestTrades();
  manager->requestTriggerOrders();
}

void JQSimulationHandler::decodePacker(jw_packer& packer) {
  const uint16_t c = packer.incoming_head().command;
  // Maps simulated-account commands onto the Hong Kong numbers so one switch serves both. With an
  // offset of 10000, 10005 becomes 5, while 4001 is not above the offset and stays 4001.
  const uint16_t command = c > kJQSimulatedCommandOffset ? static_cast<uint16_t>(c - kJQSimulatedCommandOffset) : c;
  const uint32_t serial = packer.incoming_head().serial;
  // Fetched before the dispatch, because the entry for this serial is erased at the end and some
  // decoders need the context.
  const platform::Value context = contextForSerial(serial);
  auto manager = tradeManager();
  // Without a trade manager the trade replies are dropped silently, though their serial is still
  // erased below.
  auto hk = [&](auto&& call) {
    if (manager) call(*manager);
  };
  switch (command) {
    case JQSessionCommandSimulationLogin: loginDecode(packer); break;
    case JQSessionCommandSimulationKeepAlive: keepAliveDecode(packer); break;
    case JQSessionCommandSimulationKeyUpdate: keyUpdateDecode(packer); break;
    case JQTradeCommandSwitchUser: hk([&](auto& m) { m.switchUserDecode(packer); }); break;
    case JQTradeCommandAccountInfo: hk([&](auto& m) { m.accountInfoRequestDecode(packer); }); break;
    case JQTradeCommandAccountInfoPush: hk([&](auto& m) { m.accountInfoPushDecode(packer); }); break;
    case JQTradeCommandTrades: hk([&](auto& m) { m.tradesRequestDecode(packer, context); }); break;
    case JQTradeCommandTradesPush: hk([&](auto& m) { m.tradesPushDecode(packer); }); break;
    case JQTradeCommandOrders: hk([&](auto& m) { m.ordersRequestDecode(packer, context); }); break;
    case JQTradeCommandOrderPush: hk([&](auto& m) { m.orderPushDecode(packer); }); break;
    // Ordinary and trigger orders share the decoders for making, editing and setting.
    case JQTradeCommandOrderMake:
    case JQTradeCommandTriggerOrderMake: hk([&](auto& m) { m.orderMakeDecode(packer); }); break;
    case JQTradeCommandOrderEdit:
    case JQTradeCommandTriggerOrderEdit: hk([&](auto& m) { m.orderEditDecode(packer, context); }); break;
    case JQTradeCommandOrderSetting:
    case JQTradeCommandTriggerOrderSetting: hk([&](auto& m) { m.orderSettingDecode(packer, context); }); break;
    case JQTradeCommandTriggerOrders: hk([&](auto& m) { m.triggerOrdersRequestDecode(packer, context); }); break;
    case JQTradeCommandTriggerOrderPush: hk([&](auto& m) { m.triggerOrderPushDecode(packer); }); break;
    case JQTradeCommandHistoryDates: hk([&](auto& m) { m.historyDatesRequestDecode(packer, context); }); break;
    case JQTradeCommandOrderHistory:
    case JQTradeCommandTradeHistory: hk([&](auto& m) { m.historyRequestDecode(packer, context); }); break;
    default: LOG_WARN("handler {} command {} not handdled", name(), c); break;  // the header's command
  }
  // Reached on every path through the switch, including unknown commands and failed decodes.
  commands().erase(serial);
}
