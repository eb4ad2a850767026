/*
 * Passes the shell's requests on to the engine's shared accessors, so the screens depend on one
 * interface rather than on each service. The adapter keeps nothing but the keychain and asks the
 * accessors anew at every call. currentShellEngine decides which engine a screen talks to: the
 * application delegate's, or a fallback adapter made on first need.
 */
#include "ui/shell/JWShellEngine.h"

#include <mutex>

#include "engine/chart/JQChartDataController.h"
#include "engine/chart/JQTimeTableTradeController.h"
#include "engine/core/JQAppData.h"
#include "engine/root/JQTradeService.h"
#include "engine/core/JQUserData.h"
#include "ui/shell/JWAppDelegate.h"

namespace {

class EngineSingletons final : public JWShellEngine {
 public:
  // A null keychain is replaced by a default one, so keychain_ is never null and keychain() can
  // dereference it unchecked.
  explicit EngineSingletons(std::shared_ptr<const platform::Keychain> keychain)
      : keychain_(keychain ? std::move(keychain) : std::make_shared<const platform::Keychain>()) {}

  void start(std::weak_ptr<JQNetConnectionManagerDelegate> delegate) override {
    JQTradeService::tradeService().netConnectionManager()->setConnectionDelegate(std::move(delegate));
  }
  void setAppMac(const std::string& mac) override { JQAppData::shareInstance()->setAppMac(mac); }
  void sessionLogin(const std::string& username, const std::string& password) override {
    JQTradeService::tradeService().sessionLoginWithUsername(username, password);
  }
  void logout() override { JQTradeService::tradeService().logout(); }
  void setManualSignout(bool manual) override { JQAppData::shareInstance()->setManualSignout(manual); }
  // nullopt stands for no password at all, which an empty string would not say.
  void forgetOrderPassword() override { JQTradeService::tradeService().orderHandler()->orderPassowrd(std::nullopt); }
  void checkAndStartShortHandler() override { JQTradeService::tradeService().checkAndStartShortHandler(); }
  void cleanUnusedCachedChartData() override { JQChartDataController::shareInstance().cleanUnusedCachedChartData(); }
  // Each cache is saved before its database closes, since nothing can be written afterwards. The
  // trading-time store comes as a pointer and is skipped when null; the chart store comes as a
  // reference.
  void saveAndCloseStores() override {
    if (auto times = JQTimeTableTradeController::shareInstance()) {
      times->saveAllData();
      times->closeDatabase();
    }
    auto& charts = JQChartDataController::shareInstance();
    charts.saveAllChartData();
    charts.closeDatabase();
    JQAppData::shareInstance()->closeDatabase();
  }
  void pushNotificationTokenSet(const std::string& token) override {
    JQTradeService::tradeService().orderHandler()->pushNotificationTokenSet(token);
  }
  // Copies out two values, so callers hold no engine object. A user without an identifier gets an
  // empty one, while nullopt means that nobody is logged in.
  std::optional<User> user() const override {
    auto user = JQAppData::shareInstance()->user();
    if (!user) return std::nullopt;
    return User{user->userID(), user->identifier().value_or("")};
  }
  bool isTradeLoggedIn() const override { return JQTradeService::tradeService().orderHandler()->isLoginSuccess(); }
  void quoteServerSwitch(int server) override { JQTradeService::tradeService().orderHandler()->quoteServerSwitch(server); }
  void userAgreeToUseFreeQuote() override { JQTradeService::tradeService().orderHandler()->userAgreeToUseFreeQuote(); }
  void sessionSettingsUpload(std::map<uint16_t, platform::Value> settings) override {
    JQTradeService::tradeService().orderHandler()->sessionSettingsUpload(std::move(settings));
  }
  void changeTradePassword(const std::string& newPassword) override {
    JQTradeService::tradeService().orderHandler()->sessionChangePasswordFrom("", newPassword, true);
  }
  const platform::Keychain& keychain() const override { return *keychain_; }

 private:
  const std::shared_ptr<const platform::Keychain> keychain_;
};

}  // namespace

std::shared_ptr<JWShellEngine> makeEngineSingletons(std::shared_ptr<const platform::Keychain> keychain) {
  return std::make_shared<EngineSingletons>(std::move(keychain));
}

// The delegate is looked up at every call, so a screen that got the fallback is given the
// delegate's engine once there is a delegate; ask again instead of keeping the reference. The
// fallback is built at the first call without a delegate, uses the default keychain and lives
// until the program ends.
JWShellEngine& currentShellEngine() {
  if (auto* delegate = JWAppDelegate::sharedDelegate()) return delegate->engine();
  static const std::shared_ptr<JWShellEngine> singletons = makeEngineSingletons();
  return *singletons;
}
