/*
 * Keeps the trade connection logged in and hangs the quote and simulation connections on it.
 * Handlers report status changes through handler(), which moves them to queue_; there
 * tradeReport() picks a retry, success or a final end, and commonReport() reconnects the others
 * while trade is logged in. Timers and retry_ are worked on queue_, wiringMutex_ guards the
 * handlers, delegate and server list, and results reach the delegate on the main queue.
 * sessionLogin() starts a session; a logout raises generation_, and reports carrying an older
 * number are dropped.
 */
#include "engine/core/JQNetConnectionManager.h"

#include "engine/core/JQAppData.h"
#include "engine/core/JQCurrentEngine.h"
#include "engine/core/JQOrderHandler.h"
#include "engine/core/JQServerConfig.h"
#include "engine/core/JQServerSettings.h"
#include "engine/core/JQSimulationHandler.h"
#include "engine/core/ShortDataServers.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/Random.h"
#include "platform/TcpSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cctype>
#include <cmath>
#include <future>

namespace {

std::string JQNetConnectionManagerErrorText(const platform::ErrorPtr& error) {
  if (!error) return "(null)";
  return fmt::format(" NSLocalizedDescription:{}, NSLocalizedFailureReason:{}", error->localizedDescription,
                     error->localizedFailureReason);
}

std::optional<std::string> messageOf(const platform::ErrorPtr& error) {
  if (!error || error->localizedDescription.empty()) return std::nullopt;
  return error->localizedDescription;
}

std::string networkStatusText(int status) {
  switch (status) {
    case platform::NotReachable: return "NotReachable";
    case platform::ReachableViaWiFi: return "ReachableViaWiFi";
    case platform::ReachableViaWWAN: return "ReachableViaWWAN";
    default: return "unknown";
  }
}

}  // namespace

// ---- rules

bool JQLoginRetryState::shouldTryAnotherLogin(bool loopOn, bool reachable, size_t serverCount) const {
  if (!loopOn || !reachable) return false;
  // The count leaves out the first attempt, which startTryLoginLoop() makes without advance(),
  // hence the + 1. With 3 servers and no last good one, counts 0 and 1 leave a server to try and
  // count 2 gives 3 < 3, so the loop ends after three attempts.
  const bool listLeft = static_cast<uint64_t>(static_cast<uint32_t>(triedCountForLoginServer + 1)) < serverCount;
  const bool lastGoodLeft = lastSucceedLoginServerIndex != kNoServer && triedCountForLastSucceedLoginServer < kLastGoodRetries;
  return listLeft || lastGoodLeft;
}

double JQLoginRetryState::advance(size_t serverCount) {
  if (serverCount == 0) return 0;
  // The server that last accepted a login comes first, up to kLastGoodRetries times. The pause is
  // 2 seconds for its first retry and two more for each further one, and the place in the list
  // does not count as used.
  if (lastSucceedLoginServerIndex != kNoServer && triedCountForLastSucceedLoginServer < kLastGoodRetries) {
    ++triedCountForLastSucceedLoginServer;
    currentLoginServerIndex = static_cast<int>(lastSucceedLoginServerIndex);
    return 2.0 * triedCountForLastSucceedLoginServer;
  }
  // Its retries are used up, so it is forgotten and later calls walk the list until loggedIn()
  // sets a new one. If it was index 0, the walk simply goes on from there, because 0 has just been
  // tried.
  if (lastSucceedLoginServerIndex != kNoServer) {
    lastSucceedLoginServerIndex = kNoServer;
    if (currentLoginServerIndex != 0) {
      // The pass over the list starts again at index 0.
      currentLoginServerIndex = static_cast<int>(serverCount) - 1;
      triedCountForLoginServer = 0;
    }
  }
  // Shared by both cases above: after the reset with 4 servers the index is 3, becomes 4 and wraps
  // to 0.
  ++currentLoginServerIndex;
  if (currentLoginServerIndex >= static_cast<int>(serverCount)) currentLoginServerIndex = 0;
  const int n = ++triedCountForLoginServer;
  // The pause cycles with the count: n = 1 gives 8 seconds, n = 5 gives 16 and n = 6 falls back to
  // 6, so it stays between 6 and 16.
  return 6.0 + 2.0 * (n % 6);
}

// The retry budget of this server starts afresh, so after a later drop advance() goes back to it
// before it walks the list.
void JQLoginRetryState::loggedIn() {
  lastSucceedLoginServerIndex = static_cast<uint32_t>(currentLoginServerIndex);
  triedCountForLastSucceedLoginServer = 0;
}

// Zero for a first login or when no delay is asked for; otherwise the random part spreads out
// clients that lost their connection together.
double JQConnectionTimings::retryDelay(double base, bool firstLogin, bool delayFlag, int randomExtra) {
  if (firstLogin || !delayFlag) return 0;
  return base + randomExtra;
}

double JQConnectionTimings::grownConnectTimeout(double current) { return std::min(current + 2.5, 10.0); }

bool JQConnectionTimings::isConnectTimeout(const platform::ErrorPtr& error) {
  return error && error->is(platform::TcpSocket::kErrorDomain, platform::TcpSocket::kConnectTimeoutError);
}

double JQConnectionTimings::heartbeatPeriod(int randomNumber) {
  // The double remainder brings a negative number into 0 to 9 as well: -3 % 10 is -3, plus 10 is
  // 7, giving 2.7 seconds. The result runs from 2.0 to 2.9.
  return 2.0 + 0.1 * ((randomNumber % 10 + 10) % 10);
}

// Only n % 4 counts, so the pause does not grow without end: n = 5 with r = 4 gives 4 + 1 + 2 = 7
// seconds.
double JQConnectionTimings::quoteReconnectDelay(uint32_t n, int r) { return r + static_cast<double>(n % 4) + 2; }

// ---- creation and wiring

std::shared_ptr<JQNetConnectionManager> JQNetConnectionManager::create(
    std::shared_ptr<platform::SerialQueue> queue, std::shared_ptr<JQAppData> data,
    std::shared_ptr<const JQServerSettings> servers) {
  if (!servers) servers = JQServerSettings::fromFile();
  std::shared_ptr<JQNetConnectionManager> manager(
      new JQNetConnectionManager(std::move(queue), std::move(data), std::move(servers)));
  // start() runs after construction because it calls weak_from_this(), which gives an empty
  // pointer until a shared_ptr owns the manager.
  manager->start();
  return manager;
}

JQNetConnectionManager::JQNetConnectionManager(std::shared_ptr<platform::SerialQueue> queue,
                                               std::shared_ptr<JQAppData> data,
                                               std::shared_ptr<const JQServerSettings> servers)
    : queue_(std::move(queue)), data_(std::move(data)), serverSettings_(std::move(servers)) {}

bool JQNetConnectionManager::productionEnvironment() const { return data_ ? data_->appProductEnv() : true; }

JQNetConnectionManager::~JQNetConnectionManager() {
  reachabilityToken_.reset();
  if (reachability_) reachability_->stopNotifier();
}

void JQNetConnectionManager::start() {
  reachability_ = platform::Reachability::reachabilityForInternetConnection();
  std::weak_ptr<JQNetConnectionManager> weak = weak_from_this();
  reachabilityToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      platform::kReachabilityChangedNotification, reachability_.get(), [weak](const platform::Notification&) {
        auto self = weak.lock();
        if (!self) return;
        // Read on the posting thread and handed on by value, so queue_ works with the status seen
        // at each change. The weak pointers let a queued change outlive the manager without
        // keeping it alive.
        const int status = self->effectiveReachabilityStatus();
        self->queue_->async([weak, status] {
          if (auto s = weak.lock()) s->reachabilityChanged(status);
        });
      });
  reachability_->startNotifier();
}

// Every handler reports to the manager, which logs the statuses itself.
void JQNetConnectionManager::adoptHandler(JQBaseHandler* handler) {
  // Null passes through, so a setter can also clear its slot. The handler gets a plain pointer to
  // the manager, which shutdown() takes back by setting nullptr.
  if (!handler) return;
  handler->setStatusDelegate(this);
  handler->setShouldLogConnectionStatus(false);
}

void JQNetConnectionManager::setOrderHandler(std::shared_ptr<JQOrderHandler> handler) {
  // Adopted before it is published, so once orderHandler() returns it, its reports already come
  // here. The other two setters keep the same order.
  adoptHandler(handler.get());
  std::lock_guard lock(wiringMutex_);
  orderHandler_ = std::move(handler);
}

void JQNetConnectionManager::setQuoteHandler(std::shared_ptr<JQBaseHandler> handler) {
  adoptHandler(handler.get());
  std::lock_guard lock(wiringMutex_);
  quoteHandler_ = std::move(handler);
}

void JQNetConnectionManager::setSimulationHandler(std::shared_ptr<JQSimulationHandler> handler) {
  adoptHandler(handler.get());
  std::lock_guard lock(wiringMutex_);
  simulationHandler_ = std::move(handler);
}

std::shared_ptr<JQOrderHandler> JQNetConnectionManager::orderHandler() const {
  std::lock_guard lock(wiringMutex_);
  return orderHandler_;
}

std::shared_ptr<JQBaseHandler> JQNetConnectionManager::quoteHandler() const {
  std::lock_guard lock(wiringMutex_);
  return quoteHandler_;
}

void JQNetConnectionManager::setConnectionDelegate(std::weak_ptr<JQNetConnectionManagerDelegate> delegate) {
  std::lock_guard lock(wiringMutex_);
  delegate_ = std::move(delegate);
}

void JQNetConnectionManager::setShortHandlerStarter(ShortHandlerStarter starter) {
  std::lock_guard lock(wiringMutex_);
  shortHandlerStarter_ = std::move(starter);
}

void JQNetConnectionManager::setRandomSource(RandomSource source) {
  std::lock_guard lock(wiringMutex_);
  random_ = std::move(source);
}

int64_t JQNetConnectionManager::randomInt(int64_t low, int64_t high) {
  RandomSource source;
  {
    std::lock_guard lock(wiringMutex_);
    source = random_;
  }
  return source ? source(low, high) : platform::random().uniform(low, high);
}

bool JQNetConnectionManager::isInternetAvaliable() const {
  return effectiveReachabilityStatus() != platform::NotReachable;
}

int JQNetConnectionManager::effectiveReachabilityStatus() const {
  if (!reachability_) return platform::NotReachable;
  const int status = reachability_->currentReachabilityStatus();
  if (status != platform::NotReachable || !reachability_->isLoopbackUp()) return status;
  // A machine with only loopback up still reaches servers on itself (the
  // development broker); counted as a LAN.
  return onlyLoopbackServers(productionEnvironment(), *serverSettings_) ? platform::ReachableViaWiFi : status;
}

bool JQNetConnectionManager::isLoopbackHost(std::string_view host) {
  std::string text(host);
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "localhost" || lower == "localhost.") return true;
  in_addr v4{};
  // inet_pton returns 1 only for a well-formed address. The first octet decides, so the whole 127
  // block counts and not just one address.
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    // An IPv4 address mapped into IPv6 keeps its four octets in bytes 12 to 15, so byte 12 is the
    // one compared with 127.
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
  }
  return false;
}

bool JQNetConnectionManager::onlyLoopbackServers(bool production, const JQServerSettings& servers) {
  const auto config = servers.serverConfig();
  const auto shortData = servers.shortDataServers();
  if (!config || !shortData) return false;
  const auto login = config->loginServers(production);
  // The loop below would let an empty list pass with no host checked, and
  // effectiveReachabilityStatus() could then report a LAN for it.
  if (login.empty()) return false;
  for (const auto& host : login)
    if (!isLoopbackHost(host)) return false;
  return isLoopbackHost(shortData->hostForEnvironment(!production));
}

bool JQNetConnectionManager::onlyLoopbackServers(bool production) {
  if (const auto* current = JQCurrentEngine::serverSettings()) return onlyLoopbackServers(production, *current);
  return onlyLoopbackServers(production, *JQServerSettings::fromFile());
}

std::vector<std::string> JQNetConnectionManager::aryLoginServerDomain() const {
  std::lock_guard lock(wiringMutex_);
  return servers_;
}

std::string JQNetConnectionManager::statusName(int status) {
  static const char* const kNames[] = {"未连接",       "连接中",       "已连接",       "登录中",
                                       "已登录，提示升级", "已登录",       "登录普通错误", "服务器繁忙",
                                       "登录失败",     "登录重定向",   "强制升级",     "强制退出"};
  if (status < 0 || status > 11) return "|(null)|";
  return fmt::format("|{}|", kNames[status]);
}

platform::ErrorPtr JQNetConnectionManager::errorOfLoginTimeout(double seconds, const JQBaseHandler& handler) {
  return platform::makeError(handler.name() + "ErrorDomain", 3, fmt::format("[{}]登录超时 {:f} 秒", handler.name(), seconds));
}

// ---- main-queue deliveries

void JQNetConnectionManager::reportLoginStatus(int status, std::optional<std::string> message, uint64_t generation) {
  std::weak_ptr<JQNetConnectionManager> weak = weak_from_this();
  platform::mainQueue()->async([weak, status, message = std::move(message), generation] {
    auto self = weak.lock();
    // The report has waited in the main queue, so its generation is compared on delivery: one
    // taken at 4 is dropped if a logout has raised the count to 5 in the meantime.
    if (!self || self->generation_.load() != generation) return;
    std::shared_ptr<JQNetConnectionManagerDelegate> delegate;
    {
      std::lock_guard lock(self->wiringMutex_);
      delegate = self->delegate_.lock();
    }
    if (delegate) delegate->sessionConnectionDidChangedLoginStatus(status, message);
  });
}

void JQNetConnectionManager::reportHandlerStatus(const std::shared_ptr<JQBaseHandler>& handler, int status,
                                                 const platform::ErrorPtr& error, uint64_t generation) {
  std::weak_ptr<JQNetConnectionManager> weak = weak_from_this();
  // The captured shared_ptr keeps the handler alive until the main queue runs this, as the
  // delegate gets a plain reference to it.
  platform::mainQueue()->async([weak, handler, status, error, generation] {
    auto self = weak.lock();
    if (!self || self->generation_.load() != generation) return;
    std::shared_ptr<JQNetConnectionManagerDelegate> delegate;
    {
      std::lock_guard lock(self->wiringMutex_);
      delegate = self->delegate_.lock();
    }
    if (delegate) delegate->netConnection(*handler, status, error);
  });
}

void JQNetConnectionManager::postNetworkStatus() {
  auto trade = orderHandler();
  auto quote = quoteHandler();
  int status = JQNetConnectionStatusNotConnected;
  // Logged in needs both connections: with trade in and quote still connecting, the result is
  // connecting. The simulation connection has no say.
  if (trade && quote && trade->isLoginSuccess() && quote->isLoginSuccess()) {
    status = JQNetConnectionStatusLoggedIn;
  } else if ((trade && trade->isConnecting()) || (quote && quote->isConnecting())) {
    status = JQNetConnectionStatusConnecting;
  }
  const auto index = static_cast<uint32_t>(retry_.currentLoginServerIndex);
  if (status == connectionStatus_.load() && index == lastPostedNotifyLoginServerIndex_) return;
  connectionStatus_.store(status);
  lastPostedNotifyLoginServerIndex_ = index;
  std::weak_ptr<JQNetConnectionManager> weak = weak_from_this();
  platform::mainQueue()->async([weak] {
    auto self = weak.lock();
    if (!self) return;
    // Both values are read at delivery, so a post can carry a newer status than the one that
    // caused it, and two posts close together may carry the same.
    platform::NotificationCenter::defaultCenter().post(
        kJQNotifyNetworkStatus, nullptr,
        platform::Dictionary{{kJQKeyNetworkStatus, static_cast<unsigned>(self->connectionStatus_.load())},
                             {kJQKeyNetworkStatusServerIndex, self->currentIndexMirror_.load()}});
  });
}

// ---- session calls

void JQNetConnectionManager::sessionLogin() {
  const uint64_t generation = generation_.load();
  // Offline, the call reports and leaves all state alone: manualLogout_ keeps its value and a
  // running loop is not touched.
  if (!isInternetAvaliable()) {
    reportLoginStatus(JQSessionLoginStatusNoNetwork, std::nullopt, generation);
    return;
  }
  manualLogout_.store(false);
  queue_->async([self = shared_from_this()] {
    self->connectionStatus_.store(JQNetConnectionStatusNotConnected);
    self->isEnableTryLoginLoop_ = true;
    if (auto trade = self->orderHandler()) trade->setFirstLogin(true);
    auto config = self->serverSettings_->serverConfig();
    if (!config) config = std::make_shared<const JQServerConfig>(JQServerConfig::defaults());
    const bool production = self->productionEnvironment();
    {
      std::lock_guard lock(self->wiringMutex_);
      self->servers_ = config->loginServers(production);
      self->serverPort_ = config->loginPort;
    }
    self->retry_.currentLoginServerIndex = 0;
    // With the last good server forgotten, a new session begins at index 0 and walks the list from
    // there.
    self->retry_.lastSucceedLoginServerIndex = JQLoginRetryState::kNoServer;
    self->currentIndexMirror_.store(0);
    self->startTryLoginLoop();
  });
}

void JQNetConnectionManager::sessionLogout() {
  // Flag and generation change before the sockets close: reports already queued then fail the
  // check in handleReport() or on the main queue, and cannot start a retry.
  manualLogout_.store(true);
  generation_.fetch_add(1);
  // The sockets go down now, without reports; the timers on the queue.
  if (auto trade = orderHandler()) trade->disconnectWithoutStatusFeedback();
  if (auto quote = quoteHandler()) quote->disconnectWithoutStatusFeedback();
  {
    std::shared_ptr<JQSimulationHandler> simulation;
    {
      std::lock_guard lock(wiringMutex_);
      simulation = simulationHandler_;
    }
    if (simulation) simulation->disconnectWithoutStatusFeedback();
  }
  // The timers are handled on queue_, so they are cancelled there; the same call closes the
  // connections once more in case a queued attempt has opened one since.
  queue_->async([self = shared_from_this()] { self->stopTryLoginLoop(); });
  platform::NotificationCenter::defaultCenter().post(kJQNotifyServiceLogoutResponsed);
}

void JQNetConnectionManager::shutdown() {
  manualLogout_.store(true);
  generation_.fetch_add(1);
  reachabilityToken_.reset();
  if (reachability_) reachability_->stopNotifier();
  std::vector<std::shared_ptr<JQBaseHandler>> handlers;
  {
    std::lock_guard lock(wiringMutex_);
    handlers = {orderHandler_, quoteHandler_, simulationHandler_};
  }
  for (const auto& handler : handlers) {
    if (!handler) continue;
    // Detached first, so that closing the connection cannot report to a manager that is going
    // away.
    handler->setStatusDelegate(nullptr);
    handler->disconnectWithoutStatusFeedback();
  }
  // Waits until the timers are cancelled, for at most three seconds. Calling shutdown() from
  // queue_ itself would hold up the very task it waits for.
  if (!runOnQueueAndWait([self = shared_from_this()] { self->stopTryLoginLoop(); }, 3.0))
    LOG_ERROR("connection manager: its queue did not stop its timers in time");
}

void JQNetConnectionManager::reportLoginStatusToDelegate(int status, std::optional<std::string> message) {
  reportLoginStatus(status, std::move(message), generation_.load());
}

void JQNetConnectionManager::programmaticalyLogout() {
  // Unlike sessionLogout(), this leaves manualLogout_ and generation_ alone, so reports already on
  // their way are still delivered, and it posts no logout notification.
  queue_->async([self = shared_from_this()] { self->stopTryLoginLoop(); });
}

void JQNetConnectionManager::stopTryLoginLoop() {
  // Must run on queue_. The flag is cleared first, so shouldTryAnotherLogin() refuses from here
  // on; then the timers go, and the connections last. They close without reports, because a report
  // would come back to tradeReport() as a lost connection.
  isEnableTryLoginLoop_ = false;
  tryLoginTimer_.cancel();
  sessionLoginCheckTimer_.cancel();
  allConnectionCheckTimer_.cancel();
  quoteConnectCheckTimer_.cancel();
  simulationConnectCheckTimer_.cancel();
  if (auto trade = orderHandler()) trade->disconnectWithoutStatusFeedback();
  if (auto quote = quoteHandler()) quote->disconnectWithoutStatusFeedback();
  std::shared_ptr<JQSimulationHandler> simulation;
  {
    std::lock_guard lock(wiringMutex_);
    simulation = simulationHandler_;
  }
  if (simulation) simulation->disconnectWithoutStatusFeedback();
}

void JQNetConnectionManager::startTryLoginLoop() {
  // Only the counters start again; the index stays where the caller put it, which for
  // sessionLogin() is 0.
  retry_.triedCountForLoginServer = 0;
  retry_.triedCountForLastSucceedLoginServer = 0;
  tryLoginTimer_.cancel();
  sessionLoginRoutine();
}

void JQNetConnectionManager::sessionLoginRoutine() {
  // A retry timer or a queued login can get here after a logout, and must not open a connection
  // again.
  if (manualLogout_.load()) {
    LOG_ERROR("manual logout in sessionLoginRoutine");
    return;
  }
  auto trade = orderHandler();
  if (!trade) return;
  std::string server;
  uint16_t port = 0;
  {
    std::lock_guard lock(wiringMutex_);
    if (servers_.empty()) return;
    // The remainder keeps the index inside the list even when the list has become shorter: index 4
    // with 3 servers reads entry 1.
    const auto index = static_cast<size_t>(retry_.currentLoginServerIndex) % servers_.size();
    server = servers_[index];
    port = serverPort_;
  }
  currentIndexMirror_.store(retry_.currentLoginServerIndex);
  // The old connection closes silently, or its end would count as another failed attempt. Server
  // and port must be in place before connect(), which takes no arguments.
  trade->disconnectWithoutStatusFeedback();
  trade->setServer(server);
  trade->setPort(port);
  trade->connect();
  LOG_WARN("sessionLoginRoutine server index {} tried {} last-good tried {} server {}", retry_.currentLoginServerIndex,
           retry_.triedCountForLoginServer, retry_.triedCountForLastSucceedLoginServer, server);
}

bool JQNetConnectionManager::shouldTryAnotherLogin() const {
  size_t count = 0;
  {
    std::lock_guard lock(wiringMutex_);
    count = servers_.size();
  }
  return retry_.shouldTryAnotherLogin(isEnableTryLoginLoop_, isInternetAvaliable(), count);
}

// Moves to the next server and arms one timer for the attempt. Before the first successful login
// the pause is 0 unless backOffAlways is set; after it, a first retry of the last good server with
// a random 3 waits 2 + 3 = 5 seconds. A false delayFlag drops the pause but still advances the
// index.
void JQNetConnectionManager::tryAnotherLoginWithDelayFlag(bool delayFlag, bool backOffAlways) {
  auto trade = orderHandler();
  if (!trade) return;
  trade->disconnectWithoutStatusFeedback();
  size_t count = 0;
  {
    std::lock_guard lock(wiringMutex_);
    count = servers_.size();
  }
  const double base = retry_.advance(count);
  currentIndexMirror_.store(retry_.currentLoginServerIndex);
  const bool first = trade->firstLogin() && !backOffAlways;
  const double delay =
      JQConnectionTimings::retryDelay(base, first, delayFlag, first || !delayFlag ? 0 : static_cast<int>(randomInt(0, 3)));
  std::weak_ptr<JQNetConnectionManager> weak = weak_from_this();
  // Even a pause of 0 goes through the timer, so immediate and delayed attempts take the same path
  // and stopTryLoginLoop() can cancel either.
  tryLoginTimer_ = platform::Timer::oneShot(
      queue_, platform::Seconds(delay),
      [weak] {
        if (auto self = weak.lock()) {
          self->tryLoginTimer_.cancel();
          self->sessionLoginRoutine();
        }
      },
      platform::Seconds(1.0));
}

void JQNetConnectionManager::connectionCheckRoutine() {
  auto trade = orderHandler();
  if (!trade) return;
  // A dead trade connection is closed with disconnect(), which reports, so tradeReport() takes up
  // the retry. With trade out the other two are not checked, since tradeReport() closes them and
  // loggedIn() brings them back.
  if (!trade->checkConnectionWithLeeway(allConnectionCheckTimeInterval_)) trade->disconnect();
  if (!trade->isLoginSuccess()) return;
  if (auto quote = quoteHandler(); quote && !quote->checkConnectionWithLeeway(allConnectionCheckTimeInterval_))
    quote->disconnect();
  std::shared_ptr<JQSimulationHandler> simulation;
  {
    std::lock_guard lock(wiringMutex_);
    simulation = simulationHandler_;
  }
  if (simulation && !simulation->checkConnectionWithLeeway(allConnectionCheckTimeInterval_)) simulation->disconnect();
}

// ---- reports

void JQNetConnectionManager::handler(JQBaseHandler& reporter, int status, const platform::ErrorPtr& error) {
  // The generation is noted as the report arrives; if a logout comes before queue_ gets to it, the
  // numbers differ and handleReport() drops it.
  const uint64_t generation = generation_.load();
  if (manualLogout_.load()) return;
  if (status != reporter.connectionStatus()) {
    LOG_ERROR("handler [{}] didChangedConnectionStatus   new status {}  old status {}", reporter.name(), status,
              reporter.connectionStatus());
    return;
  }
  std::shared_ptr<JQBaseHandler> handler = reporter.weak_from_this().lock();
  if (!handler) return;
  // Judged now: the connection that received the redirect.
  const bool again = status == JQHandlerConnectionStatusRedirect && reporter.isRedirectedConnection();
  std::weak_ptr<JQNetConnectionManager> weak = weak_from_this();
  queue_->async([weak, handler, status, error, generation, again] {
    if (auto self = weak.lock()) self->handleReport(handler, status, error, generation, again);
  });
}

void JQNetConnectionManager::handleReport(const std::shared_ptr<JQBaseHandler>& handler, int status,
                                          const platform::ErrorPtr& error, uint64_t generation,
                                          bool redirectedAgain) {
  if (manualLogout_.load() || generation != generation_.load()) return;
  if (status == JQHandlerConnectionStatusRedirect) {
    if (redirectedAgain) {
      this->redirectedAgain(handler, generation);
      return;
    }
    // A first redirect is followed without telling the delegate: the old connection closes
    // silently and the same handler connects again.
    handler->disconnectWithoutStatusFeedback();
    handler->redirectConnect();
    return;
  }
  if (handler == std::static_pointer_cast<JQBaseHandler>(orderHandler())) {
    tradeReport(status, error, generation);
  } else {
    commonReport(handler, status, error);
  }
  reportHandlerStatus(handler, status, error, generation);
  postNetworkStatus();
}

// A redirect followed by another: the attempt fails like a login error, and
// the retry rules take over. The trade retry backs off even before the first
// successful login, so a server that redirects every login to itself gets
// two connections per attempt and a pause between attempts.
void JQNetConnectionManager::redirectedAgain(const std::shared_ptr<JQBaseHandler>& handler, uint64_t generation) {
  const std::string name = handler->name();
  LOG_ERROR("[{}] redirected again (to {}:{}) on a redirected connection; the attempt fails", name,
            handler->redirectedServer(), handler->redirectedPort());
  auto error = platform::makeError(handler->errorDomain(), kRedirectedAgainErrorCode, "登录错误", "登录重定向次数过多");
  if (handler == std::static_pointer_cast<JQBaseHandler>(orderHandler())) {
    // handleReport() returns early for redirects, so its last two steps are repeated here, with
    // the status given as a login error in place of the redirect.
    tradeReport(JQHandlerConnectionStatusLoginError, error, generation, /*backOffAlways=*/true);
    reportHandlerStatus(handler, JQHandlerConnectionStatusLoginError, error, generation);
    postNetworkStatus();
  } else {
    // Its disconnect report schedules the reconnect (2 to 9 s).
    handler->disconnectWithError(std::move(error));
  }
}

void JQNetConnectionManager::growConnectTimeout(JQBaseHandler& handler, const platform::ErrorPtr& error) {
  // Only a connect timeout lengthens the limits; other errors leave them as they are. The login
  // limit takes the same value, and the LoggingIn timers read it.
  if (!JQConnectionTimings::isConnectTimeout(error)) return;
  const double grown = JQConnectionTimings::grownConnectTimeout(handler.connectTimeoutInterval());
  handler.setConnectTimeoutInterval(grown);
  handler.setLoginTimeoutInterval(grown);
}

void JQNetConnectionManager::tradeReport(int status, const platform::ErrorPtr& error, uint64_t generation,
                                         bool backOffAlways) {
  auto trade = orderHandler();
  const std::string name = trade->name();
  // Each trade report stops both checks. Only a successful login starts the heartbeat again and
  // only LoggingIn the login limit, so neither runs on into a phase it was not meant for.
  if (allConnectionCheckTimer_.isActive()) LOG_WARN("[{}] {} 取消心跳检查定时器", name, statusName(status));
  allConnectionCheckTimer_.cancel();
  sessionLoginCheckTimer_.cancel();

  // Ends the login attempts: the loop stops before the status is sent, so no retry follows a
  // result the delegate takes as final.
  auto finalReport = [&](int loginStatus, std::optional<std::string> message) {
    stopTryLoginLoop();
    reportLoginStatus(loginStatus, std::move(message), generation);
  };

  switch (status) {
    case JQHandlerConnectionStatusNotConnected: {
      LOG_WARN("[{}] {} 错误:{}", name, statusName(status), JQNetConnectionManagerErrorText(error));
      growConnectTimeout(*trade, error);
      // Quote and simulation do not stay up without trade. They close with reports, but while
      // trade is not logged in commonReport() only cancels their timers.
      if (auto quote = quoteHandler(); quote && !quote->socket().isDisconnected()) quote->disconnect();
      std::shared_ptr<JQSimulationHandler> simulation;
      {
        std::lock_guard lock(wiringMutex_);
        simulation = simulationHandler_;
      }
      if (simulation && !simulation->socket().isDisconnected()) simulation->disconnect();
      if (shouldTryAnotherLogin()) {
        tryAnotherLoginWithDelayFlag(true);
      } else if (isInternetAvaliable()) {
        finalReport(JQSessionLoginStatusCannotConnect, messageOf(error));
      } else {
        finalReport(JQSessionLoginStatusNoNetwork, std::nullopt);
      }
      break;
    }
    case JQHandlerConnectionStatusConnecting:
      LOG_WARN("[{}] {}", name, statusName(status));
      reportLoginStatus(JQSessionLoginStatusConnecting, std::nullopt, generation);
      break;
    case JQHandlerConnectionStatusConnected:
      LOG_WARN("[{}] {} {}:{}", name, statusName(status), trade->socket().connectedHost(), trade->socket().connectedPort());
      break;
    case JQHandlerConnectionStatusLoggingIn: {
      LOG_WARN("[{}] {}", name, statusName(status));
      const double seconds = std::floor(trade->loginTimeoutInterval());
      std::weak_ptr<JQNetConnectionManager> weak = weak_from_this();
      sessionLoginCheckTimer_ = platform::Timer::oneShot(
          queue_, platform::Seconds(seconds),
          [weak, seconds] {
            auto self = weak.lock();
            if (!self) return;
            self->sessionLoginCheckTimer_.cancel();
            auto t = self->orderHandler();
            // The status is tested again as the timer fires, so a login that finished just before
            // is not cut off.
            if (t && t->connectionStatus() == JQHandlerConnectionStatusLoggingIn)
              t->disconnectWithError(errorOfLoginTimeout(seconds, *t));
          },
          platform::Seconds(1.0));
      break;
    }
    case JQHandlerConnectionStatusLoginUpgradeSuggested:
    case JQHandlerConnectionStatusLoginSuccess:
      LOG_WARN("[{}] {} {} {}", name, statusName(status), trade->aliveInterval(), trade->keyInterval());
      loggedIn(status, error, generation);
      break;
    case JQHandlerConnectionStatusLoginError:
    case JQHandlerConnectionStatusServerBusy:
      LOG_WARN("[{}] {} 错误:{}", name, statusName(status), JQNetConnectionManagerErrorText(error));
      // Closed silently, to avoid a second report of NotConnected for the same failure. A login
      // error or a busy server still allows another attempt, while the refusals below are final
      // whatever the counters allow.
      trade->disconnectWithoutStatusFeedback();
      if (shouldTryAnotherLogin()) {
        tryAnotherLoginWithDelayFlag(true, backOffAlways);
      } else {
        finalReport(status == JQHandlerConnectionStatusLoginError ? JQSessionLoginStatusFailed
                                                                  : JQSessionLoginStatusServerBusy,
                    messageOf(error));
      }
      break;
    case JQHandlerConnectionStatusLoginFailed:
      LOG_WARN("[{}] {} 错误:{}", name, statusName(status), JQNetConnectionManagerErrorText(error));
      finalReport(JQSessionLoginStatusFailed, messageOf(error));
      break;
    case JQHandlerConnectionStatusForceUpgrade:
      LOG_WARN("[{}] {} 错误:{}", name, statusName(status), JQNetConnectionManagerErrorText(error));
      finalReport(JQSessionLoginStatusForceUpgrade, messageOf(error));
      break;
    case JQHandlerConnectionStatusForceLogout:
      LOG_WARN("[{}] {} 错误:{}", name, statusName(status), JQNetConnectionManagerErrorText(error));
      finalReport(JQSessionLoginStatusForceLogout, messageOf(error));
      break;
    default:
      break;
  }
}

void JQNetConnectionManager::loggedIn(int status, const platform::ErrorPtr& error, uint64_t generation) {
  auto trade = orderHandler();
  trade->setFirstLogin(false);
  retry_.loggedIn();
  heartbeatPeriod_ = JQConnectionTimings::heartbeatPeriod(static_cast<int>(randomInt(0, 9)));
  allConnectionCheckTimeInterval_ = heartbeatPeriod_ + 1.0;
  std::weak_ptr<JQNetConnectionManager> weak = weak_from_this();
  allConnectionCheckTimer_ = platform::Timer::repeating(
      queue_, platform::Seconds(heartbeatPeriod_), platform::Seconds(heartbeatPeriod_),
      [weak] {
        if (auto self = weak.lock()) self->connectionCheckRoutine();
      },
      platform::Seconds(1.0));
  LOG_WARN("Connection Check Timer Interval : {:.3f}", heartbeatPeriod_);
  if (auto quote = quoteHandler()) {
    // Closed first so that it starts afresh under the new trade login, and silently, because a
    // reported close would set off a reconnect of its own.
    quote->disconnectWithoutStatusFeedback();
    quote->connect();
  }
  std::shared_ptr<JQSimulationHandler> simulation;
  {
    std::lock_guard lock(wiringMutex_);
    simulation = simulationHandler_;
  }
  if (simulation) {
    simulation->disconnectWithoutStatusFeedback();
    simulation->connect();
  }
  reportLoginStatus(status == JQHandlerConnectionStatusLoginUpgradeSuggested ? JQSessionLoginStatusUpgradeOffered
                                                                             : JQSessionLoginStatusSuccess,
                    messageOf(error), generation);
}

void JQNetConnectionManager::commonReport(const std::shared_ptr<JQBaseHandler>& handler, int status,
                                          const platform::ErrorPtr& error) {
  // A handler other than quote is taken as the simulation handler. The references pick its timer
  // and counter, so one body serves both.
  const bool isQuote = handler == quoteHandler();
  platform::Timer& timer = isQuote ? quoteConnectCheckTimer_ : simulationConnectCheckTimer_;
  uint32_t& tried = isQuote ? quoteConnectTriedCount_ : simulationConnectTriedCount_;
  timer.cancel();
  auto trade = orderHandler();
  // While trade is out nothing is scheduled, as loggedIn() connects both again. The timer is
  // cancelled before this test so that none is left running.
  if (!trade || !trade->isLoginSuccess()) return;
  const std::string name = handler->name();
  std::weak_ptr<JQNetConnectionManager> weak = weak_from_this();
  std::weak_ptr<JQBaseHandler> weakHandler = handler;
  switch (status) {
    case JQHandlerConnectionStatusNotConnected: {
      growConnectTimeout(*handler, error);
      // The count is not reset here; only its remainder by 4 enters the pause, so many failures do
      // not lengthen it.
      const uint32_t n = ++tried;
      LOG_WARN("[{}] {} 重连次数:{} 错误:{}", name, statusName(status), n, JQNetConnectionManagerErrorText(error));
      const double delay = JQConnectionTimings::quoteReconnectDelay(n, static_cast<int>(randomInt(0, 4)));
      LOG_WARN("[{}] {} 秒后尝试重连", name, static_cast<long>(delay));
      timer = platform::Timer::oneShot(
          queue_, platform::Seconds(delay),
          [weak, weakHandler, isQuote] {
            auto self = weak.lock();
            auto h = weakHandler.lock();
            if (!self || !h) return;
            (isQuote ? self->quoteConnectCheckTimer_ : self->simulationConnectCheckTimer_).cancel();
            auto t = self->orderHandler();
            // Things may have changed during the pause: trade may be out, or loggedIn() may
            // already have reconnected this handler.
            const bool tradeIn = t && t->isLoginSuccess();
            const bool down = h->connectionStatus() == JQHandlerConnectionStatusNotConnected;
            if (tradeIn && down) {
              LOG_WARN("[{}] 开始尝试重连...", h->name());
              h->disconnectWithoutStatusFeedback();
              h->connect();
            } else {
              LOG_WARN("[{}] 准备尝试重连时，{}{}", h->name(), down ? "" : "状态不是 ‘已断开’ 的状态",
                       tradeIn ? "" : "交易连接没登录成功");
            }
          },
          platform::Seconds(1.0));
      break;
    }
    case JQHandlerConnectionStatusLoggingIn: {
      LOG_WARN("[{}] {}", name, statusName(status));
      const double seconds = handler->loginTimeoutInterval();
      timer = platform::Timer::oneShot(
          queue_, platform::Seconds(seconds),
          [weak, weakHandler, isQuote, seconds] {
            auto self = weak.lock();
            auto h = weakHandler.lock();
            if (!self || !h) return;
            (isQuote ? self->quoteConnectCheckTimer_ : self->simulationConnectCheckTimer_).cancel();
            if (h->connectionStatus() == JQHandlerConnectionStatusLoggingIn)
              h->disconnectWithError(errorOfLoginTimeout(seconds, *h));
          },
          platform::Seconds(1.0));
      break;
    }
    case JQHandlerConnectionStatusLoginError:
    case JQHandlerConnectionStatusServerBusy:
    case JQHandlerConnectionStatusLoginFailed:
    case JQHandlerConnectionStatusForceUpgrade:
    case JQHandlerConnectionStatusForceLogout:
      LOG_WARN("[{}] {} 错误:{}", name, statusName(status), JQNetConnectionManagerErrorText(error));
      // A refusal here does not end the session, as it can for trade: the handler closes with a
      // report, which comes back as NotConnected and schedules the next attempt.
      handler->disconnect();
      break;
    default:
      break;
  }
}

// ---- reachability

void JQNetConnectionManager::reachabilityChanged(int status) {
  LOG_ERROR("网络连接状态 从 {} 切换到 {}", networkStatusText(oldInternetNetworkStatus_), networkStatusText(status));
  if (status != oldInternetNetworkStatus_) {
    auto trade = orderHandler();
    if (status != platform::NotReachable) {
      // On a move from one network to another, say WiFi to mobile, the old connection is given up
      // with a report and tradeReport() handles the retry. Coming back from no network, an allowed
      // attempt starts without a pause.
      if (oldInternetNetworkStatus_ != platform::NotReachable) {
        if (trade) trade->disconnect();
      } else if (shouldTryAnotherLogin()) {
        tryAnotherLoginWithDelayFlag(false);
      }
      if (status == platform::ReachableViaWiFi) {
        ShortHandlerStarter starter;
        {
          std::lock_guard lock(wiringMutex_);
          starter = shortHandlerStarter_;
        }
        if (starter) starter();
      }
    } else if (trade && trade->socket().isConnected()) {
      // The report of this close leads to the no-network result in tradeReport(), so none is sent
      // here; without a connected socket the next branch sends it.
      trade->disconnect();
    } else if (isEnableTryLoginLoop_) {
      reportLoginStatus(JQSessionLoginStatusNoNetwork, std::nullopt, generation_.load());
    }
  }
  oldInternetNetworkStatus_ = status;
  platform::mainQueue()->async(
      [] { platform::NotificationCenter::defaultCenter().post(kJQNotifyNetworkInternetStatus); });
}

bool JQNetConnectionManager::runOnQueueAndWait(std::function<void()> task, double timeoutSeconds) {
  // Shared with the queued task, so after a timeout the task can still run and set the promise. A
  // false result means only that it has not finished yet, not that it was cancelled.
  auto done = std::make_shared<std::promise<void>>();
  auto future = done->get_future();
  queue_->async([task = std::move(task), done] {
    if (task) task();
    done->set_value();
  });
  return future.wait_for(std::chrono::duration<double>(timeoutSeconds)) == std::future_status::ready;
}
