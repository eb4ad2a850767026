/*
 * Holds the state of one task and the link to the task after it. The class only stores values:
 * each setter writes its own field and nothing else, so the code that drives the chain has to keep
 * the flags, the redirect address and the counter consistent with one another.
 */
#pragma once

// One task of the short data connection's chain: which reference data it
// refreshes, the state of its server question (6020) and whether it is done.
// Touched only on the short handler's queue.

#include <cstdint>
#include <memory>
#include <string>

enum JQShortHandlerTaskType : int {
  JQShortHandlerTaskTypeNone = 0,
  JQShortHandlerTaskTypeStockList = 1,
  JQShortHandlerTaskTypeSpreads = 2,
  JQShortHandlerTaskTypeConfigFileBrokers = 3,
};

// The enumerator's name; "JQShortHandlerTaskTypeUnknown" for other values.
std::string NSStringFromJQShortHandlerTaskType(int type);

// A new task starts with its type and check command set, all flags false, no redirect address, a
// zero counter and no successor.
class JQShortHandlerTask {
 public:
  // initWithType:redirectCheckCmd:
  JQShortHandlerTask(int type, int redirectCheckCmd) : taskType_(type), redirectCheckCmd_(redirectCheckCmd) {}

  int taskType() const { return taskType_; }
  void setTaskType(int v) { taskType_ = v; }
  bool didCheckRedirect() const { return didCheckRedirect_; }
  void setDidCheckRedirect(bool v) { didCheckRedirect_ = v; }
  bool shouldRedirect() const { return shouldRedirect_; }
  void setShouldRedirect(bool v) { shouldRedirect_ = v; }
  const std::string& redirectServer() const { return redirectServer_; }
  void setRedirectServer(std::string v) { redirectServer_ = std::move(v); }
  uint16_t redirectPort() const { return redirectPort_; }
  void setRedirectPort(uint16_t v) { redirectPort_ = v; }
  int redirectCheckCmd() const { return redirectCheckCmd_; }
  void setRedirectCheckCmd(int v) { redirectCheckCmd_ = v; }
  bool isDone() const { return isDone_; }
  void setIsDone(bool v) { isDone_ = v; }
  uint32_t checkCount() const { return checkCount_; }
  void setCheckCount(uint32_t v) { checkCount_ = v; }
  bool isForceDone() const { return isForceDone_; }
  void setIsForceDone(bool v) { isForceDone_ = v; }
  const std::shared_ptr<JQShortHandlerTask>& nextTask() const { return nextTask_; }
  // The link owns the next task, so holding the first task keeps the whole chain alive. The chain
  // must not loop back to an earlier task, or the tasks in the loop would keep each other alive.
  // Passing nullptr ends the chain here.
  void setNextTask(std::shared_ptr<JQShortHandlerTask> v) { nextTask_ = std::move(v); }

  std::string description() const;

 private:
  int taskType_ = JQShortHandlerTaskTypeNone;
  bool didCheckRedirect_ = false;
  bool shouldRedirect_ = false;
  std::string redirectServer_;
  uint16_t redirectPort_ = 0;
  int redirectCheckCmd_ = 0;
  bool isDone_ = false;
  uint32_t checkCount_ = 0;
  bool isForceDone_ = false;
  std::shared_ptr<JQShortHandlerTask> nextTask_;
};
