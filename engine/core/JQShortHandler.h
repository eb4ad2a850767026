#pragma once

// The short data connection: a connection without login and with bodies in
// clear that lives for one refresh of the reference data. It runs a fixed
// chain of three tasks (stock list, spread tables, issuer file); before each
// it asks the server which host serves the task (6020) and moves there when
// another one is named. A 5 s check timer reconnects a lost connection and
// gives up on a task that makes no progress. After the last task it
// disconnects and tells its delegate on the main queue.
//
// Threads: everything but startTasks()/stopTasks() and the plain setters runs
// on the handler's queue, which is also the socket's delegate queue and the
// check timer's queue.

#include "engine/core/JQAppData.h"
#include "engine/core/JQBaseHandler.h"
#include "engine/core/JQShortHandlerTask.h"
#include "engine/core/ShortDataServers.h"
#include "platform/Timer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

inline constexpr const char* kJQSpreadsClientSequence = "kJQSpreadsClientSequence";

class JQShortHandlerDelegate {
 public:
  virtual void shortHandlerDidFinishedAllTask() = 0;

 protected:
  ~JQShortHandlerDelegate() = default;
};

class JQShortHandler : public JQBaseHandler {
 public:
  // The user-defaults key of the stock-list sequence the server last named
  // (kJQKeyStockListServerSequence; the quote session writes it too).
  static constexpr const char* kStockListServerSequenceKey = "kJQKeyStockListServerSequence";
  static constexpr const char* kIsShortHandlerUpdateInTestEnvironment = "IsShortHandlerUpdateInTestEnvironment";
  static constexpr uint32_t kGiveUpTicks = 16;
  static constexpr double kCheckInterval = 5.0;
  static constexpr uint32_t kMaxIdsPerPage = 200;
  // Sends of one 6083 page before the refresh is abandoned.
  static constexpr int kMaxPageAttempts = 3;
  // Fresh starts of one issuer-file download before the task is ended.
  static constexpr int kMaxConfigDownloadRestarts = 3;
  // A larger announced issuer file is refused (it is a few kilobytes).
  static constexpr uint32_t kMaxConfigFileBytes = 16u << 20;
  static constexpr uint16_t kConfigFileID = 1;

  // initWithQueue:
  // Stores what it fetches in `data`; connects to `servers` (the settings
  // file's when null).
  JQShortHandler(std::shared_ptr<platform::SerialQueue> queue, std::shared_ptr<JQAppData> data,
                 std::shared_ptr<const ShortDataServers> servers = nullptr);
  ~JQShortHandler() override;

  static bool isLastUpdateInTestEnvironment();

  bool isTestEnvironment() const { return isTestEnvironment_.load(); }
  // Also points the handler at that environment's server.
  void setIsTestEnvironment(bool test);

  // Not retained.
  void setShortHandlerDelegate(std::weak_ptr<JQShortHandlerDelegate> delegate);
  // Whether an internet connection is available (the connection manager's
  // isInternetAvaliable); ticks without one are not counted. Default: yes.
  void setInternetCheck(std::function<bool()> check);

  void startTasks();
  void stopTasks();

  // --- the queue's side ---
  void checkAndStartNextTask();
  void startTask(const std::shared_ptr<JQShortHandlerTask>& task);
  void checkTask();
  void getDirectedServerForCommand(uint16_t command);
  void getDirectedServerDecode(jw_packer& packer);

  void login() override;
  void socketDidDisconnect(const platform::ErrorPtr& error) override;
  void decodePacker(jw_packer& packer) override;

  // Stock list.
  void getAllSequence();
  void getAllSequenceDecode(jw_packer& packer);
  void getStockIDs();
  void getStockIDsDecode(jw_packer& packer);
  void getStocksDetail();
  void getStocksDetailDecode(jw_packer& packer);

  // Spread tables.
  void getSpreads();
  void getSpreadsDecode(jw_packer& packer);

  // Issuer file.
  void loadLocalData();
  void waitForLocalLoad();
  void configFileGet(uint16_t fileID);
  void configFileGetWithParameters(platform::Dictionary context);
  void configFileGetDecode(jw_packer& packer);

 private:
  std::shared_ptr<JQShortHandler> self();
  // The current task when it is of `type`; replies for a task given up
  // earlier find nothing.
  std::shared_ptr<JQShortHandlerTask> currentTaskOfType(int type) const;
  void finishCurrentTask();
  void checkEnvironment();
  void cancelCheckTimer();
  void stockListEndWithoutChanges(const char* why);
  void retryStocksDetailPage(const char* why);
  void finishStockList(bool complete);
  void restartConfigDownload(uint16_t fileID, const char* why);
  static void publishIssuers(const std::shared_ptr<JQAppData>& data, JQAppData::Issuers issuers);

  std::shared_ptr<platform::SerialQueue> queue_;
  const std::shared_ptr<const ShortDataServers> servers_;
  std::atomic<bool> isTestEnvironment_{false};

  // The handler's queue only.
  std::shared_ptr<JQShortHandlerTask> currentTask_;
  int delayLoginInterval_ = 0;
  uint32_t fetchStockSequence_ = 0;
  std::vector<uint64_t> fetchingSecurityIDs_;
  uint32_t fetchingIndex_ = 0;
  uint32_t pageStart_ = 0;
  int pageAttempts_ = 0;
  uint32_t savedRows_ = 0;
  int configRestarts_ = 0;
  // The task whose redirect made the current connection: its command runs
  // here even when the connected address reads differently from the name
  // the server gave, so a redirect is followed once per connection.
  std::shared_ptr<JQShortHandlerTask> movedFor_;

  std::mutex mutex_;
  platform::Timer checkTimer_;
  std::weak_ptr<JQShortHandlerDelegate> delegate_;
  std::function<bool()> internetCheck_;
  // The background load of the stored issuer file: the handler waits for it
  // as it ends, so nothing of the engine it serves is still in use on a
  // pool thread once the engine has ended.
  std::future<void> localLoad_;
};
