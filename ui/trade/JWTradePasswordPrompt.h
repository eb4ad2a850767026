#pragma once

// The program's trade-password gate: it asks the user with the trade
// screens' alerts. An account that cannot trade gets a notice of its state
// (and its action never goes); a user with a trade password gets the
// password prompt, whose "取消" forgets the action it was asked for and
// closes the ticket a second later; a user without one is offered the
// password's setting. It also answers the trade server's own asks, and
// locks a password the server asks for again. It needs no screen of the
// shell: the screen that holds the tickets (the side menu) adds what it
// shows through the hooks. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/JQTradePasswordGate.h"
#include "platform/ObserverToken.h"

class JQOrder;

// Customer service and the broker's web host shown in the account notices:
// deployment values.
struct JWServiceContacts {
  static std::string hongKongTelephone();
  static std::string mainlandTelephone();
  static std::string webHostName();
};

class JWTradePasswordPrompt : public JQTradePasswordGate {
 public:
  // The delay between a cancelled prompt and the ticket's closing.
  static constexpr double kCancelledPromptCloseDelay = 1.0;

  // Where a typed password goes, or none to lock: the trade session's.
  using PasswordSender = std::function<void(const std::optional<std::string>& password)>;

  // What the screen holding the tickets adds; each may be empty.
  struct Hooks {
    // An account that cannot trade: the ticket opens on a new order of its
    // market (none: the Hong Kong one) without the gate, showing the state.
    std::function<void(const std::shared_ptr<JQOrder>& order)> showTicketWithoutGate;
    // "致电客服" on an account notice.
    std::function<void()> callService;
    // "设置密码" for a user without a trade password.
    std::function<void()> setPassword;
    // Locks the password the server asked for again; none: the sender's lock.
    std::function<void()> forgetPassword;
  };

  // The program's prompt, made on first use on the main thread. Only this
  // one answers the trade server's asks.
  static const std::shared_ptr<JWTradePasswordPrompt>& shared();

  // `user` gives the logged-in user; none, the current engine's.
  explicit JWTradePasswordPrompt(UserSource user = {}, PasswordSender sender = {});
  ~JWTradePasswordPrompt() override;

  void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
  // Hears the trade server's asks from now on.
  void answerServerAsks();

 protected:
  void askForOrderPassword(const std::shared_ptr<JQUserData>& user, const std::shared_ptr<JQSubAccount>& account,
                           std::optional<uint64_t> keptActionID) override;

 private:
  void sendPassword(const std::optional<std::string>& password) const;

  PasswordSender sender_;
  Hooks hooks_;
  platform::ObserverToken serverAskToken_;
  // Held by this prompt alone; its alerts hold it weakly.
  std::shared_ptr<JWTradePasswordPrompt*> life_;
};
