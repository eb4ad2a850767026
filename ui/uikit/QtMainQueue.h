#pragma once

// The main queue on Qt's event loop: engine main-queue tasks run on the GUI
// thread, in the order they were handed in (from any thread), one per turn
// of the event loop. Make it on the GUI thread once the QApplication exists,
// then install it with platform::setMainQueue.

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/MainQueue.h"

class QTimer;

namespace uikit {

class QtMainQueue final : public platform::MainQueue {
 public:
  static std::shared_ptr<QtMainQueue> create();
  // Tasks still queued are dropped without running.
  ~QtMainQueue() override;

  void async(Task task) override;
  bool isCurrent() const override;

  // The event loop waits for the deadlines of timers aimed at this queue:
  // no clock thread wakes to hand them over.
  platform::Clock::Ticket scheduleAt(platform::Clock::MonoTime deadline, platform::Clock::Fire fire) override;
  void cancelScheduled(platform::Clock::Ticket ticket) override;
  // Deadlines waited for.
  std::size_t scheduledCount();

 private:
  class Receiver;
  QtMainQueue();
  // Runs the oldest waiting task; on the GUI thread.
  void runOne();
  // On the GUI thread: runs what fell due, and waits for the next deadline.
  void runDue();
  void waitForNextDeadline();

  Receiver* receiver_;  // lives on the GUI thread; its pending wake-ups die with it
  std::mutex mutex_;
  std::deque<Task> tasks_;

  std::mutex deadlineMutex_;
  platform::Clock::Ticket nextTicket_ = 1;
  std::multimap<platform::Clock::MonoTime, std::pair<platform::Clock::Ticket, platform::Clock::Fire>> deadlines_;
  std::map<platform::Clock::Ticket, platform::Clock::MonoTime> ticketDeadlines_;
  QTimer* deadlineTimer_;  // a child of the receiver, on the GUI thread
};

}  // namespace uikit
