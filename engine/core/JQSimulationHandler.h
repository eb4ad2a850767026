#pragma once

// The dispatcher of Hong Kong trade replies (commands above 10000 are the
// simulated account's, the Hong Kong numbers plus 10000), and the dormant
// simulated-trading session (login 4001, keep-alive 4003, key update 4004)
// that the trade session handler inherits. Runs on the handler's queue.

#include "engine/core/JQBaseHandler.h"
#include "platform/LockedValue.h"
#include "engine/core/JQTradeManagerInterfaces.h"

#include <memory>
#include <mutex>

class JQSubAccount;

class JQSimulationHandler : public JQBaseHandler {
 public:
  // initWithQueue:
  JQSimulationHandler(std::shared_ptr<platform::SerialQueue> queue, std::shared_ptr<JQAppData> data);

  std::shared_ptr<JQSubAccount> subAccount() const;
  void setSubAccount(std::shared_ptr<JQSubAccount> account);
  std::shared_ptr<JQHTradeManangerInterface> tradeManager() const;
  void setTradeManager(std::shared_ptr<JQHTradeManangerInterface> manager);

  void login() override;
  void keepAlive() override;
  void keyUpdate() override;
  void loginDecode(jw_packer& packer);
  void keepAliveDecode(jw_packer& packer);
  void keyUpdateDecode(jw_packer& packer);
  // Asks the Hong Kong trade manager for the account, orders, trades and
  // trigger orders.
  virtual void userDidLogined();

  void decodePacker(jw_packer& packer) override;

 protected:
  // Sets the status and reports it (with the error) when either is new.
  void finishLogin(int status, const platform::ErrorPtr& error);

 private:
  platform::LockedValue<std::shared_ptr<JQSubAccount>> subAccount_;
  platform::LockedValue<std::shared_ptr<JQHTradeManangerInterface>> tradeManager_;
};
