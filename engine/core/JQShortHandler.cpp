/*
 * Downloads the short data over one connection by working through a chain of three tasks: stock
 * list, spreads, config file. login() enters the chain. For the current task startTask() first
 * asks with command 6020 whether to use another server, moves the connection there if told to, and
 * then sends the request. decodePacker() routes answers by command, and finishCurrentTask() moves
 * the chain on. A repeating timer runs checkTask(), which reconnects after a loss and gives up a
 * task that takes too long. mutex_ covers the delegate, the internet check, the timer and the load
 * future; the chain is used without it.
 */
#include "engine/core/JQShortHandler.h"

#include <nlohmann/json.hpp>

#include "engine/core/JQCommands.h"
#include "engine/core/JQDecodeHelper.h"
#include "engine/core/NSPathEx.h"
#include "engine/core/IssuerConfigFile.h"
#include "engine/core/ShortDataServers.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"

#include <filesystem>
#include <future>

namespace {

const char* environmentName(bool test) { return test ? "测试环境" : "正式环境"; }

std::string JQShortHandlerErrorText(const platform::ErrorPtr& error) {
  if (!error) return "(null)";
  return fmt::format("{} {} {}", error->domain, error->code, error->localizedDescription);
}

}  // namespace

JQShortHandler::JQShortHandler(std::shared_ptr<platform::SerialQueue> queue, std::shared_ptr<JQAppData> data,
                               std::shared_ptr<const ShortDataServers> servers)
    : JQBaseHandler(queue, std::move(data)),
      queue_(std::move(queue)),
      servers_(servers ? std::move(servers) : std::make_shared<const ShortDataServers>(ShortDataServers::load())) {
  // The second argument is a command number; startTask() sends the task's redirectCheckCmd() in
  // the 6020 question. The links below fix the order in which the tasks run.
  auto stockList = std::make_shared<JQShortHandlerTask>(JQShortHandlerTaskTypeStockList, JQShortDataCommandAllSequence);
  auto spreads = std::make_shared<JQShortHandlerTask>(JQShortHandlerTaskTypeSpreads, JQShortDataCommandSpreads);
  auto configFile =
      std::make_shared<JQShortHandlerTask>(JQShortHandlerTaskTypeConfigFileBrokers, JQShortDataCommandConfigFile);
  stockList->setNextTask(spreads);
  spreads->setNextTask(configFile);
  currentTask_ = stockList;
  setShouldLogConnectionStatus(true);
  // Starts with the environment that checkEnvironment() stored last. servers_ must be set by now,
  // since the host and port are taken from it.
  setIsTestEnvironment(isLastUpdateInTestEnvironment());
  LOG_INFO("[short] {} ", environmentName(isTestEnvironment()));
}

JQShortHandler::~JQShortHandler() {
  cancelCheckTimer();
  waitForLocalLoad();
}

// Moves the future out under the lock but waits without it, so a load that needs mutex_ can still
// finish. A later call finds no valid future and returns at once, as when the destructor follows
// stopTasks().
void JQShortHandler::waitForLocalLoad() {
  std::future<void> load;
  {
    std::lock_guard lock(mutex_);
    load = std::move(localLoad_);
  }
  if (load.valid()) load.wait();
}

// Works only while a shared_ptr owns the handler, so the constructor and destructor must not call
// it.
std::shared_ptr<JQShortHandler> JQShortHandler::self() {
  return std::static_pointer_cast<JQShortHandler>(shared_from_this());
}

bool JQShortHandler::isLastUpdateInTestEnvironment() {
  return platform::UserDefaults::standardUserDefaults().boolForKey(kIsShortHandlerUpdateInTestEnvironment);
}

// Chooses the host and port but does not itself call connect() or disconnect().
void JQShortHandler::setIsTestEnvironment(bool test) {
  isTestEnvironment_.store(test);
  setServer(servers_->hostForEnvironment(test));
  setPort(servers_->port);
}

void JQShortHandler::setShortHandlerDelegate(std::weak_ptr<JQShortHandlerDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

// Without a check, checkTask() takes the network as present.
void JQShortHandler::setInternetCheck(std::function<bool()> check) {
  std::lock_guard lock(mutex_);
  internetCheck_ = std::move(check);
}

void JQShortHandler::cancelCheckTimer() {
  std::lock_guard lock(mutex_);
  checkTimer_.cancel();
}

// ---- start and stop

void JQShortHandler::startTasks() {
  const auto issuers = appData()->issuers();
  if (!issuers || issuers->empty()) loadLocalData();
  connect();
  // The timer holds only a weak pointer, so it does not keep the handler alive; a tick after its
  // end does nothing.
  std::weak_ptr<JQShortHandler> weak = self();
  auto timer = platform::Timer::repeating(
      queue_, platform::Seconds(kCheckInterval), platform::Seconds(kCheckInterval),
      [weak] {
        if (auto handler = weak.lock()) handler->checkTask();
      },
      platform::Seconds(1.0));
  std::lock_guard lock(mutex_);
  checkTimer_ = std::move(timer);
}

void JQShortHandler::stopTasks() {
  // The timer goes first, so that later ticks do not reconnect what is being closed. The socket
  // loses its delegate before the disconnect, so the handler does not react to its own closing.
  cancelCheckTimer();
  socket().setDelegate({});
  disconnect();
  // Whoever stops the handler (its engine as it ends) finds the load done.
  waitForLocalLoad();
}

// ---- the chain

void JQShortHandler::checkAndStartNextTask() {
  // Moves on by at most one task. An unfinished task stays current and is started again, which is
  // how login() resumes the chain after a reconnect.
  if (currentTask_ && currentTask_->isDone()) {
    LOG_INFO("[{}] task {}", name(), currentTask_->description());
    currentTask_ = currentTask_->nextTask();
  }
  if (!currentTask_) {
    LOG_INFO("checkAndStartNextTask all task done.");
    cancelCheckTimer();
    disconnect();
    std::weak_ptr<JQShortHandlerDelegate> delegate;
    {
      std::lock_guard lock(mutex_);
      delegate = delegate_;
    }
    // The delegate is called on the main queue and held weakly, so one that is gone by then is
    // just not told.
    platform::mainQueue()->async([delegate] {
      if (auto d = delegate.lock()) d->shortHandlerDidFinishedAllTask();
    });
    return;
  }
  startTask(currentTask_);
}

void JQShortHandler::startTask(const std::shared_ptr<JQShortHandlerTask>& task) {
  if (!task) return;
  // The 6020 answer comes back through getDirectedServerDecode(), which marks the check as done
  // and calls startTask() again, this time to get past this point.
  if (!task->didCheckRedirect()) {
    getDirectedServerForCommand(static_cast<uint16_t>(task->redirectCheckCmd()));
    return;
  }
  if (task->shouldRedirect() && socket().connectedHost() != task->redirectServer()) {
    if (movedFor_ != task) {
      disconnectWithoutStatusFeedback();
      // Remembers the task before connecting, so its next start sends the request even if the host
      // names still differ. The return leaves that start to login() on the new connection.
      movedFor_ = task;
      if (auto error = socket().connectToHost(task->redirectServer(), task->redirectPort(), connectTimeoutInterval())) {
        LOG_ERROR("[{}] task {} redirect to server failed with error {}", name(), task->description(), JQShortHandlerErrorText(error));
      }
      return;
    }
    // Already moved for this task: a name that the connected address never
    // matches ("localhost", another form of the address) must not move the
    // connection again and again.
    LOG_WARN("[{}] task {} runs on {} where its redirect led", name(), task->description(), socket().connectedHost());
  }
  switch (task->taskType()) {
    case JQShortHandlerTaskTypeStockList: getAllSequence(); break;
    case JQShortHandlerTaskTypeSpreads: getSpreads(); break;
    case JQShortHandlerTaskTypeConfigFileBrokers: configFileGet(kConfigFileID); break;
    // A type without a case sends nothing, and its task stays current until checkTask() gives it
    // up.
    default: break;
  }
}

// A done task counts as absent, so an answer that arrives after its task was given up finds null
// here.
std::shared_ptr<JQShortHandlerTask> JQShortHandler::currentTaskOfType(int type) const {
  if (currentTask_ && currentTask_->taskType() == type && !currentTask_->isDone()) return currentTask_;
  return nullptr;
}

void JQShortHandler::finishCurrentTask() {
  if (currentTask_) currentTask_->setIsDone(true);
  checkAndStartNextTask();
}

void JQShortHandler::checkTask() {
  std::function<bool()> internet;
  {
    std::lock_guard lock(mutex_);
    internet = internetCheck_;
  }
  // A tick without internet returns before the count goes up, so time spent offline does not use
  // up a task's ticks.
  if (internet && !internet()) return;
  LOG_INFO("checkTask isDisconnected:{} current task {}", socket().isDisconnected() ? 1 : 0,
           currentTask_ ? currentTask_->description() : "(null)");
  const double seconds = platform::clock()->secondsSinceReferenceDate();
  // A negative time is clamped to 0 first, because converting a negative double to an unsigned
  // integer is undefined.
  const uint32_t now = seconds <= 0 ? 0u : static_cast<uint32_t>(seconds);
  if (socket().isDisconnected() && now > loginTime()) {
    // Sets the earliest time of the next attempt before making this one. With now at 1000 and a
    // delay of 3, loginTime becomes 1003, and the test above lets a tick through again from 1004.
    setLoginTime(now + static_cast<uint32_t>(delayLoginInterval_));
    // A redirected task has to move again from the default server; with the old mark still set,
    // startTask() would run it there instead.
    movedFor_.reset();  // back to the default server
    connect();
  }
  if (!currentTask_) return;
  // The count belongs to the task and goes on across reconnects, so a task whose connection keeps
  // dropping is given up too.
  currentTask_->setCheckCount(currentTask_->checkCount() + 1);
  if (currentTask_->checkCount() == kGiveUpTicks) {
    currentTask_->setIsDone(true);
    currentTask_->setIsForceDone(true);
    LOG_WARN("[{}] task given up: {}", name(), currentTask_->description());
    // A connection that stays up but silent would otherwise hold the chain,
    // and with it the one handler the process may have, for good.
    checkAndStartNextTask();
  }
}

// ---- 6020

void JQShortHandler::getDirectedServerForCommand(uint16_t command) {
  // The command is both written as a 32-bit number and kept as the request's context, which lets
  // getDirectedServerDecode() tell what the answer was about.
  writeCommand(
      JQShortDataCommandDirectedServer, false, platform::Value(static_cast<int64_t>(command)),
      [command](util_byteios_net& w) { w.write_be(static_cast<uint32_t>(command)); }, nullptr);
}

void JQShortHandler::getDirectedServerDecode(jw_packer& packer) {
  const uint32_t serial = packer.incoming_head().serial;
  // The context has to be read before the erase below removes it.
  const auto asked = contextForSerial(serial).asInteger<int>();
  commands().erase(serial);
  // An answer about a task that was given up meanwhile moves nothing.
  if (!currentTask_ || currentTask_->didCheckRedirect() || !asked || *asked != currentTask_->redirectCheckCmd()) {
    LOG_WARN("[{}] stale 6020 answer dropped", name());
    return;
  }
  auto& r = packer.reader();
  // Starting from 1 means that only a 0 really read from the answer can lead to a redirect.
  uint8_t result = 1;
  r.read_be(result);
  if (r.ok() && result == 0) {
    const auto host = JQDecodeHelper::decodeString(r);
    uint16_t port = 0;
    r.read_be(port);
    // An empty host or the one already connected is no redirect, and the task then runs on this
    // connection.
    if (r.ok() && host && !host->empty() && *host != socket().connectedHost()) {
      currentTask_->setShouldRedirect(true);
      currentTask_->setRedirectServer(*host);
      currentTask_->setRedirectPort(port);
    }
  }
  // Set for a refused or unreadable answer as well; otherwise startTask() would ask the same
  // question again and again.
  currentTask_->setDidCheckRedirect(true);
  startTask(currentTask_);
}

// ---- connection

void JQShortHandler::login() {
  // The check comes before the chain, so data of the other environment is cleared before the first
  // task's request goes out.
  checkEnvironment();
  checkAndStartNextTask();
}

void JQShortHandler::checkEnvironment() {
  const bool nowTest = socket().connectedHost() == servers_->testHost;
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  const auto stored = defaults.objectForKey(kIsShortHandlerUpdateInTestEnvironment);
  // Without a stored flag there is no earlier environment to compare with, so a first run cleans
  // nothing.
  if (stored && defaults.boolForKey(kIsShortHandlerUpdateInTestEnvironment) != nowTest) {
    LOG_WARN("[{}] switch from {} to {}, clean related data.", name(), environmentName(!nowTest),
             environmentName(nowTest));
    const auto data = appData();
    data->setStocklistSequence(0);
    std::error_code ec;
    // The error_code overload does not throw, so a file that is missing or cannot be removed does
    // not stop the cleanup. The stamp goes along with the file, as the spreads' sequence does
    // below.
    std::filesystem::remove(IssuerConfigFile::storedFilePath(kConfigFileID), ec);
    defaults.removeObjectForKey(IssuerConfigFile::stampKey(kConfigFileID));
    performBlockInMainThread([data] { data->setIssuers({}, {}); });
    std::filesystem::remove(std::filesystem::path(NSPathEx::docPath()) / "spreads.dat", ec);
    defaults.removeObjectForKey(kJQSpreadsClientSequence);
    defaults.synchronize();
    performBlockInMainThread([data] { data->setSpreads(nullptr); });
  }
  // Stored at every login; the next handler's constructor picks its server by this flag.
  defaults.setBool(nowTest, kIsShortHandlerUpdateInTestEnvironment);
  defaults.synchronize();
}

void JQShortHandler::socketDidDisconnect(const platform::ErrorPtr& error) {
  LOG_WARN("[{}] socketDidDisconnect error {}  \ncurrent task:{} next task:{}", name(), JQShortHandlerErrorText(error),
           currentTask_ ? currentTask_->description() : "(null)",
           currentTask_ && currentTask_->nextTask() ? currentTask_->nextTask()->description() : "(null)");
  // The wait that checkTask() adds grows by one second with each loss up to 5, then starts over:
  // 3, 4, 5, 1.
  if (delayLoginInterval_ < 5) ++delayLoginInterval_;
  else delayLoginInterval_ = 1;
  // Contexts of requests on the lost connection are never answered.
  commands().clear();
}

void JQShortHandler::decodePacker(jw_packer& packer) {
  const uint16_t command = packer.incoming_head().command;
  switch (command) {
    case JQShortDataCommandDirectedServer: getDirectedServerDecode(packer); break;
    case JQShortDataCommandAllSequence: getAllSequenceDecode(packer); break;
    case JQShortDataCommandStockIDs: getStockIDsDecode(packer); break;
    case JQShortDataCommandStocksDetail: getStocksDetailDecode(packer); break;
    case JQShortDataCommandSpreads: getSpreadsDecode(packer); break;
    case JQShortDataCommandConfigFile: configFileGetDecode(packer); break;
    default: LOG_WARN("command {} not handdled", command); break;
  }
}
