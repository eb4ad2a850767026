/*
 * Chooses the alert a user meets when an order needs the trade password, and carries the answer
 * on. The server's asks arrive as notifications and go through askForOrderPassword, the same
 * method that serves the gate. A typed password leaves through sendPassword, to the sender given
 * at construction or else to the trade service's order handler. Alerts can outlast the prompt, so
 * their buttons reach it through weak copies of life_. The alerts copy the hooks they use when
 * they are made, so setHooks has to come before the ask.
 */
#include "ui/trade/JWTradePasswordPrompt.h"

#include "engine/core/JQAppData.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQOrderHandler.h"
#include "engine/core/JQServerConfig.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "engine/root/JQTradeService.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWTradeViewPresenting.h"
#include "ui/trade/JWAlertViewPassword.h"
#include "ui/uikit/Window.h"

std::string JWServiceContacts::hongKongTelephone() {
  // Until a server configuration is there, the built-in defaults give the number.
  auto config = JQServerConfig::current();
  return config ? config->hongKongServicePhone : JQServerConfig::defaults().hongKongServicePhone;
}
std::string JWServiceContacts::mainlandTelephone() {
  auto config = JQServerConfig::current();
  return config ? config->mainlandServicePhone : JQServerConfig::defaults().mainlandServicePhone;
}
std::string JWServiceContacts::webHostName() {
  auto config = JQServerConfig::current();
  std::string host = config ? config->webHost : std::string();
  // The notices put the host inside a sentence, so the scheme and every trailing slash are cut. A
  // setting that is empty, or has nothing left after the cuts, falls back to the fixed name.
  for (const char* scheme : {"https://", "http://"})
    if (host.rfind(scheme, 0) == 0) host.erase(0, std::string(scheme).size());
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host.empty() ? std::string("www.quelmo.cn") : host;
}

namespace {

std::shared_ptr<JWAlertView> makePromptAlert(const std::string& title, const std::string& message) {
  auto alert = std::make_shared<JWAlertView>(title, message);
  alert->setCornerRadius(8);
  return alert;
}

// The notice of an account that cannot trade.
void accountNotice(int state, const std::string& market, const std::string& host, std::string& title,
                   std::string& message) {
  // The caller passes four states and three have their own case, so the default speaks for the
  // fourth. A state added to the caller's test needs a case here, or it gets the text of a banned
  // account.
  switch (state) {
    case JQAccountStateNoAccount:
      title = "您暂无" + market + "交易权限";
      message = "您尚未在岚衡证券开通港股交易账户，请致电岚衡客服或访问" + host + "了解相关开户业务";
      break;
    case JQAccountStateRequested:
      title = "资料审核中";
      message = "您的" + market + "开户资料信息正在核实，交易权限暂未开通，岚衡将尽快与您处理";
      break;
    case JQAccountStateOpening:
      title = market + "账户即将开通";
      message = "您的" + market + "账户将在2-3个工作日内开通，如需帮助请致电岚衡客服或访问" + host + "了解";
      break;
    default:  // JQAccountStateNoTrading
      title = market + "账户被禁止交易";
      message = "您的" + market + "账户已被禁止交易，如需帮助请致电岚衡客服或访问" + host + "了解";
      break;
  }
}

}  // namespace

const std::shared_ptr<JWTradePasswordPrompt>& JWTradePasswordPrompt::shared() {
  // The observer is added inside the initializer, so it is added once however often shared() is
  // called.
  static const std::shared_ptr<JWTradePasswordPrompt> prompt = [] {
    auto made = std::make_shared<JWTradePasswordPrompt>();
    made->answerServerAsks();
    return made;
  }();
  return prompt;
}

// life_ holds the prompt's own address. When the prompt goes, the holder goes with it, the alerts'
// weak copies no longer lock, and the address is not used again. Without a given source the user
// is looked up at each ask, so a change of login is seen.
JWTradePasswordPrompt::JWTradePasswordPrompt(UserSource user, PasswordSender sender)
    : JQTradePasswordGate(user ? std::move(user) : [] {
        // The screens' engine: the one the program made current.
        const auto* data = JQAppData::shareInstance();
        return data ? data->user() : nullptr;
      }),
      sender_(std::move(sender)),
      life_(std::make_shared<JWTradePasswordPrompt*>(this)) {}

JWTradePasswordPrompt::~JWTradePasswordPrompt() = default;

void JWTradePasswordPrompt::answerServerAsks() {
  serverAskToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyOrderPasswordRequest, nullptr, [this](const platform::Notification& n) {
        auto user = this->user();
        if (!user) return;
        // The server's ask names no kept action, so a cancel drops whatever action is kept at that
        // time.
        askForOrderPassword(user, n.userInfo.getObject<JQSubAccount>(kJQSubAccount), std::nullopt);
      });
}

// No password means lock. Without a sender and without an order handler the call does nothing.
void JWTradePasswordPrompt::sendPassword(const std::optional<std::string>& password) const {
  if (sender_) {
    sender_(password);
    return;
  }
  if (auto handler = JQTradeService::tradeService().orderHandler()) handler->orderPassowrd(password);
}

void JWTradePasswordPrompt::askForOrderPassword(const std::shared_ptr<JQUserData>& user,
                                                const std::shared_ptr<JQSubAccount>& account,
                                                std::optional<uint64_t> keptActionID) {
  // The order of the tests matters: a password already held is forgotten without an alert, then an
  // account that cannot trade gets its notice, and only then is the user asked to type or set a
  // password.
  if (user->orderPassword()) {
    // The server asks again for a password the program holds: it no longer
    // takes it, so the program forgets it too.
    if (hooks_.forgetPassword)
      hooks_.forgetPassword();
    else
      sendPassword(std::nullopt);
    return;
  }
  // An alert may outlive a prompt made for one screen; the program's lives for
  // the process.
  std::weak_ptr<JWTradePasswordPrompt*> life = life_;
  // Shared by the cancel buttons and the notice. It carries the action's id by value, as the
  // buttons run long after this method has returned.
  auto dropKept = [life, keptActionID] {
    auto alive = life.lock();
    if (!alive) return;
    JWTradePasswordPrompt* self = *alive;
    if (keptActionID)
      self->dropKeptOrderAction(*keptActionID);
    else
      self->dropKeptOrderAction();
  };
  // An ask without an account counts as a normal one and goes on to the password.
  const int state = account ? account->accountState() : JQAccountStateNormal;
  if (state == JQAccountStateNoAccount || state == JQAccountStateRequested || state == JQAccountStateOpening ||
      state == JQAccountStateNoTrading) {
    // The account cannot trade: its action never goes, also not after a later password.
    dropKept();
    if (hooks_.showTicketWithoutGate) {
      std::shared_ptr<JQOrder> order;
      // Accounts are matched by identity with the user's own two; one that is neither leaves the
      // order null.
      if (account && account == user->hkAccount())
        order = std::make_shared<JQHOrder>();
      else if (account && account == user->usAccount())
        order = std::make_shared<JQUOrder>();
      hooks_.showTicketWithoutGate(order);
    }
    std::string title, message;
    accountNotice(state, account->accountMarketString(user.get()).value_or(""), JWServiceContacts::webHostName(), title,
                  message);
    auto alert = makePromptAlert(title, message);
    // The button holds a copy of the hook, so it works without the prompt, and a later setHooks
    // does not change an alert already made.
    auto callService = hooks_.callService;
    alert->addButtonWithTitle("致电客服", JWAlertViewButtonTypeCancel, [callService](JWAlertView&) {
      if (callService) callService();
    });
    alert->addButtonWithTitle("我知道了", JWAlertViewButtonTypeDefault, nullptr);
    alert->show();
    return;
  }
  if (user->hasTradePassword()) {
    auto alert = std::make_shared<JWAlertViewPassword>("请输入交易密码", [life](const std::string& password) {
      if (auto alive = life.lock()) (*alive)->sendPassword(password);
    });
    alert->setCornerRadius(8);
    alert->addButtonWithTitle("取消", JWAlertViewButtonTypeCancel, [dropKept](JWAlertView&) {
      // The order action this prompt was for must not run on a later password.
      dropKept();
      // The closure captures nothing and looks up the window and its presenter when it runs, since
      // either may have changed during the delay.
      platform::mainQueue()->after(platform::Seconds(kCancelledPromptCloseDelay), [] {
        uikit::Window* window = uikit::Window::applicationWindow();
        auto root = window ? window->rootViewController() : nullptr;
        if (auto* presenter = dynamic_cast<JWOrderTradeViewPresenting*>(root.get()))
          presenter->dismissTradeController();
      });
    });
    alert->addButtonWithTitle("确认", JWAlertViewButtonTypeDefault, nullptr);
    alert->show();
    return;
  }
  auto alert = makePromptAlert("请设置交易密码", "您的账户开通后, 还未设置交易密码");
  alert->addButtonWithTitle("取消", JWAlertViewButtonTypeCancel, [dropKept](JWAlertView&) { dropKept(); });
  auto setPassword = hooks_.setPassword;
  // Choosing to set a password leaves the kept action in place; only the cancel button drops it,
  // and here it does not close the ticket.
  alert->addButtonWithTitle("设置密码", JWAlertViewButtonTypeDefault, [setPassword](JWAlertView&) {
    if (setPassword) setPassword();
  });
  alert->show();
}
