#pragma once

// Runs the life of the sessions: picks the trade login server, starts the
// trade login, retries lost or failed trade connections with back-off over
// the server list, runs the heartbeat of the logged-in sessions, reconnects
// the quote session while the trade session is logged in, reacts to
// reachability changes, and reports every login outcome to its delegate on
// the main queue.
//
// Threads: handler reports arrive on the handlers' queues, reachability and
// the session calls on the main queue. All of its state lives on one
// private serial queue ("cn.quelmo.connection"), where every report, timer
// and call is handled in arrival order; the few values read from outside are
// atomics. A report's staleness (its status no longer the handler's) is
// judged when it is made, before the hop.

#include "engine/core/JQBaseHandler.h"
#include "engine/core/JQBaseMananger.h"
#include "platform/ObserverToken.h"
#include "platform/Reachability.h"
#include "platform/SerialQueue.h"
#include "platform/Timer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class JQAppData;
class JQOrderHandler;
class JQSimulationHandler;
class JQServerSettings;

inline constexpr const char* kJQNotifyNetworkStatus = "kJQNotifyNetworkStatus";
inline constexpr const char* kJQKeyNetworkStatus = "kJQKeyNetworkStatus";
inline constexpr const char* kJQKeyNetworkStatusServerIndex = "kJQKeyNetworkStatusServerIndex";
inline constexpr const char* kJQNotifyServiceLogoutResponsed = "kJQNotifyServiceLogoutResponsed";
inline constexpr const char* kJQNotifyNetworkInternetStatus = "kJQNotifyNetworkInternetStatus";
// The quote session asks for the stock list to be checked (the trade
// service then starts the short data connection).
inline constexpr const char* kJQNotifyShouldCheckToUpdateStockList = "kJQNotifyShouldCheckToUpdateStockList";

// The login outcome reported to the application (8 and 9 are never sent).
enum JQSessionLoginStatus : int {
  JQSessionLoginStatusSuccess = 0,
  JQSessionLoginStatusFailed = 1,
  JQSessionLoginStatusServerBusy = 2,
  JQSessionLoginStatusUpgradeOffered = 3,
  JQSessionLoginStatusForceUpgrade = 4,
  JQSessionLoginStatusForceLogout = 5,
  JQSessionLoginStatusNoNetwork = 6,
  JQSessionLoginStatusCannotConnect = 7,
  JQSessionLoginStatusConnecting = 10,
};

// The combined status of the trade and quote sessions.
enum JQNetConnectionStatus : int {
  JQNetConnectionStatusNotConnected = 1,
  JQNetConnectionStatusConnecting = 2,
  JQNetConnectionStatusLoggedIn = 3,
};

class JQNetConnectionManagerDelegate {
 public:
  // Always on the main queue.
  virtual void sessionConnectionDidChangedLoginStatus(int status, const std::optional<std::string>& message) = 0;
  virtual void netConnection(JQBaseHandler& handler, int didChangedStatus, const platform::ErrorPtr& withError) = 0;

 protected:
  ~JQNetConnectionManagerDelegate() = default;
};

// The server choice and back-off of the trade login, as plain values so the
// rules can be checked on their own.
struct JQLoginRetryState {
  static constexpr uint32_t kNoServer = 0x7FFFFFFF;
  static constexpr uint32_t kLastGoodRetries = 3;

  int currentLoginServerIndex = 0;
  uint32_t lastSucceedLoginServerIndex = kNoServer;
  uint32_t triedCountForLastSucceedLoginServer = 0;
  int triedCountForLoginServer = 0;

  // Whether another attempt is allowed.
  bool shouldTryAnotherLogin(bool loopOn, bool reachable, size_t serverCount) const;
  // Moves to the next attempt's server; returns its base delay in seconds.
  double advance(size_t serverCount);
  // The current server became the last good one.
  void loggedIn();
};

// Time-out and delay rules.
struct JQConnectionTimings {
  // The delay of the next trade attempt: none before the first successful
  // login or when asked for at once, else the base plus 0 to 3 s.
  static double retryDelay(double base, bool firstLogin, bool delayFlag, int randomExtra);
  // A connect time-out raises the time-out by 2.5 s, up to 10 s.
  static double grownConnectTimeout(double current);
  static bool isConnectTimeout(const platform::ErrorPtr& error);
  // 2.0 to 2.9 s.
  static double heartbeatPeriod(int randomNumber);
  // 2 to 9 s for the n-th reconnect with r from 0 to 4.
  static double quoteReconnectDelay(uint32_t n, int r);
};

class JQNetConnectionManager : public JQBaseMananger,
                               public JQHandlerStatusDelegate,
                               public std::enable_shared_from_this<JQNetConnectionManager> {
 public:
  // A login redirect received on a connection that a redirect made ends the
  // attempt with this code in the handler's error domain: one redirect per
  // attempt, so a server (or whoever forges its clear-text reply) cannot
  // chain the client from connection to connection.
  static constexpr int kRedirectedAgainErrorCode = 104;

  // The jitter source: a whole number in [low, high].
  using RandomSource = std::function<int64_t(int64_t low, int64_t high)>;
  using ShortHandlerStarter = std::function<void()>;

  // A manager whose state lives on `queue` (the engine's
  // "cn.quelmo.connection"), reading the environment of the logins from
  // `data` and the servers from `servers` (the settings file's when null) at
  // each login; starts the reachability monitor of the installed source.
  static std::shared_ptr<JQNetConnectionManager> create(std::shared_ptr<platform::SerialQueue> queue,
                                                        std::shared_ptr<JQAppData> data,
                                                        std::shared_ptr<const JQServerSettings> servers = nullptr);
  ~JQNetConnectionManager() override;

  void setOrderHandler(std::shared_ptr<JQOrderHandler> handler);
  void setQuoteHandler(std::shared_ptr<JQBaseHandler> handler);
  void setSimulationHandler(std::shared_ptr<JQSimulationHandler> handler);
  std::shared_ptr<JQOrderHandler> orderHandler() const;
  std::shared_ptr<JQBaseHandler> quoteHandler() const;
  void setConnectionDelegate(std::weak_ptr<JQNetConnectionManagerDelegate> delegate);
  // Called when the network becomes reachable over Wi-Fi.
  void setShortHandlerStarter(ShortHandlerStarter starter);
  void setRandomSource(RandomSource source);

  // Reachable by the monitor's status; also when only loopback is up and
  // every configured server of the current environment is on loopback.
  bool isInternetAvaliable() const;
  // Whether every configured server (the trade login servers and the short
  // data server) of an environment is a loopback address: of `servers`, or
  // of the current engine's settings (JQServerConfig::current()).
  static bool onlyLoopbackServers(bool production, const JQServerSettings& servers);
  static bool onlyLoopbackServers(bool production);
  // 127.0.0.0/8, ::1 (also IPv4-mapped) or "localhost".
  static bool isLoopbackHost(std::string_view host);
  int connectionStatus() const { return connectionStatus_.load(); }
  int currentLoginServerIndex() const { return currentIndexMirror_.load(); }
  std::vector<std::string> aryLoginServerDomain() const;
  // The serial queue its state lives on, the one handed to create(): what
  // runs there after a task queued now sees every report queued before it.
  const std::shared_ptr<platform::SerialQueue>& queue() const { return queue_; }

  // Main queue.
  void sessionLogin();
  void sessionLogout();
  void programmaticalyLogout();
  // The process is ending: every report is ignored from now on, the timers
  // are cancelled and the handlers disconnected without reports. Waits (at
  // most a few seconds) for the manager's queue. Main queue.
  void shutdown();
  // A login outcome decided before any connection (a refused argument).
  void reportLoginStatusToDelegate(int status, std::optional<std::string> message);

  // JQHandlerStatusDelegate; any queue.
  void handler(JQBaseHandler& handler, int didChangedConnectionStatus, const platform::ErrorPtr& error) override;

  static platform::ErrorPtr errorOfLoginTimeout(double seconds, const JQBaseHandler& handler);
  // "|未连接|" ... for the log.
  static std::string statusName(int status);

 private:
  JQNetConnectionManager(std::shared_ptr<platform::SerialQueue> queue, std::shared_ptr<JQAppData> data,
                         std::shared_ptr<const JQServerSettings> servers);
  void start();
  bool productionEnvironment() const;
  void adoptHandler(JQBaseHandler* handler);
  // Runs `task` on queue_ and waits for it, at most `timeoutSeconds`.
  bool runOnQueueAndWait(std::function<void()> task, double timeoutSeconds);

  // All below run on queue_.
  void stopTryLoginLoop();
  void startTryLoginLoop();
  void sessionLoginRoutine();
  bool shouldTryAnotherLogin() const;
  // `backOffAlways` applies the back-off also before the first successful
  // login (whose retries otherwise start at once).
  void tryAnotherLoginWithDelayFlag(bool delayFlag, bool backOffAlways = false);
  void connectionCheckRoutine();
  void handleReport(const std::shared_ptr<JQBaseHandler>& handler, int status, const platform::ErrorPtr& error,
                    uint64_t generation, bool redirectedAgain);
  void redirectedAgain(const std::shared_ptr<JQBaseHandler>& handler, uint64_t generation);
  void tradeReport(int status, const platform::ErrorPtr& error, uint64_t generation, bool backOffAlways = false);
  void commonReport(const std::shared_ptr<JQBaseHandler>& handler, int status, const platform::ErrorPtr& error);
  void loggedIn(int status, const platform::ErrorPtr& error, uint64_t generation);
  void growConnectTimeout(JQBaseHandler& handler, const platform::ErrorPtr& error);
  void reachabilityChanged(int status);
  // The monitor's status with the loopback rule of isInternetAvaliable().
  int effectiveReachabilityStatus() const;
  void postNetworkStatus();
  int64_t randomInt(int64_t low, int64_t high);

  // Main-queue deliveries, dropped when a logout came in between.
  void reportLoginStatus(int status, std::optional<std::string> message, uint64_t generation);
  void reportHandlerStatus(const std::shared_ptr<JQBaseHandler>& handler, int status, const platform::ErrorPtr& error,
                           uint64_t generation);

  std::shared_ptr<platform::SerialQueue> queue_;
  const std::shared_ptr<JQAppData> data_;
  const std::shared_ptr<const JQServerSettings> serverSettings_;
  std::shared_ptr<platform::Reachability> reachability_;
  platform::ObserverToken reachabilityToken_;

  // Set once before use; read from any queue.
  mutable std::mutex wiringMutex_;
  std::shared_ptr<JQOrderHandler> orderHandler_;
  std::shared_ptr<JQBaseHandler> quoteHandler_;
  std::shared_ptr<JQSimulationHandler> simulationHandler_;
  std::weak_ptr<JQNetConnectionManagerDelegate> delegate_;
  ShortHandlerStarter shortHandlerStarter_;
  RandomSource random_;

  // Read from any queue.
  std::atomic<int> connectionStatus_{0};
  std::atomic<int> currentIndexMirror_{0};
  std::atomic<bool> manualLogout_{false};
  std::atomic<uint64_t> generation_{0};

  // queue_ only.
  int oldInternetNetworkStatus_ = -1;
  bool isEnableTryLoginLoop_ = false;
  JQLoginRetryState retry_;
  std::vector<std::string> servers_;
  uint16_t serverPort_ = 9527;
  platform::Timer tryLoginTimer_;
  platform::Timer sessionLoginCheckTimer_;
  platform::Timer allConnectionCheckTimer_;
  double allConnectionCheckTimeInterval_ = 0;
  double heartbeatPeriod_ = 0;
  uint32_t quoteConnectTriedCount_ = 0;
  uint32_t simulationConnectTriedCount_ = 0;
  platform::Timer quoteConnectCheckTimer_;
  platform::Timer simulationConnectCheckTimer_;
  uint32_t lastPostedNotifyLoginServerIndex_ = JQLoginRetryState::kNoServer;
};
