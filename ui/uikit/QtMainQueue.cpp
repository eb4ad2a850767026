#include "ui/uikit/QtMainQueue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "platform/Log.h"

namespace uikit {

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace {
const QEvent::Type kRunOneTask = static_cast<QEvent::Type>(QEvent::registerEventType());
// A deadline earlier than the one waited for arrived from another thread.
const QEvent::Type kNewDeadline = static_cast<QEvent::Type>(QEvent::registerEventType());

// Qt's event queue is locked inside Qt, out of ThreadSanitizer's sight; these
// tell it that a posted event is seen only after it was posted.
void postedBy(void* receiver) {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(receiver);
#else
  (void)receiver;
#endif
}
void receivedBy(void* receiver) {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(receiver);
#else
  (void)receiver;
#endif
}
}  // namespace

// Wakes the queue once per posted task. The tasks themselves stay in our own
// locked FIFO rather than inside Qt's events, so their hand-over between
// threads is ordered by our lock.
class QtMainQueue::Receiver final : public QObject {
 public:
  explicit Receiver(QtMainQueue* owner) : owner_(owner) {}
  bool event(QEvent* e) override {
    receivedBy(this);
    if (e->type() == kNewDeadline) {
      owner_->waitForNextDeadline();
      return true;
    }
    if (e->type() != kRunOneTask) return QObject::event(e);
    owner_->runOne();
    return true;
  }

 private:
  QtMainQueue* owner_;
};

std::shared_ptr<QtMainQueue> QtMainQueue::create() { return std::shared_ptr<QtMainQueue>(new QtMainQueue); }

QtMainQueue::QtMainQueue() : receiver_(new Receiver(this)), deadlineTimer_(new QTimer(receiver_)) {
  if (!QCoreApplication::instance()) LOG_ERROR("main queue made before the application; tasks will not run");
  deadlineTimer_->setSingleShot(true);
  deadlineTimer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(deadlineTimer_, &QTimer::timeout, receiver_, [this] { runDue(); });
}

QtMainQueue::~QtMainQueue() {
  // Deleting the receiver discards its pending wake-ups, so none reaches a dead queue.
  if (isCurrent()) {
    delete receiver_;
  } else {
    LOG_ERROR("main queue destroyed off the GUI thread; its receiver is leaked");
  }
  std::deque<Task> dropped;
  decltype(deadlines_) droppedDeadlines;
  {
    std::lock_guard lock(deadlineMutex_);
    droppedDeadlines.swap(deadlines_);
    ticketDeadlines_.clear();
  }
  std::lock_guard lock(mutex_);
  dropped.swap(tasks_);
}

void QtMainQueue::async(Task task) {
  if (!task) return;
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  auto* wake = new QEvent(kRunOneTask);
  postedBy(receiver_);
  QCoreApplication::postEvent(receiver_, wake);
}

void QtMainQueue::runOne() {
  Task task;
  {
    std::lock_guard lock(mutex_);
    if (tasks_.empty()) return;
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  task();
}

bool QtMainQueue::isCurrent() const { return QThread::currentThread() == receiver_->thread(); }

platform::Clock::Ticket QtMainQueue::scheduleAt(platform::Clock::MonoTime deadline, platform::Clock::Fire fire) {
  if (!fire) return 0;
  platform::Clock::Ticket ticket = 0;
  bool earliest = false;
  {
    std::lock_guard lock(deadlineMutex_);
    ticket = nextTicket_++;
    earliest = deadlines_.empty() || deadline < deadlines_.begin()->first;
    deadlines_.emplace(deadline, std::make_pair(ticket, std::move(fire)));
    ticketDeadlines_.emplace(ticket, deadline);
  }
  if (earliest) {
    if (isCurrent()) {
      waitForNextDeadline();
    } else {
      postedBy(receiver_);
      QCoreApplication::postEvent(receiver_, new QEvent(kNewDeadline));
    }
  }
  return ticket;
}

void QtMainQueue::cancelScheduled(platform::Clock::Ticket ticket) {
  platform::Clock::Fire dropped;  // its captures go away outside the lock
  std::lock_guard lock(deadlineMutex_);
  const auto found = ticketDeadlines_.find(ticket);
  if (found == ticketDeadlines_.end()) return;
  auto [from, to] = deadlines_.equal_range(found->second);
  for (auto it = from; it != to; ++it) {
    if (it->second.first != ticket) continue;
    dropped = std::move(it->second.second);
    deadlines_.erase(it);
    break;
  }
  ticketDeadlines_.erase(found);
  // The wait for it, if it was the next, ends early and finds nothing due.
}

std::size_t QtMainQueue::scheduledCount() {
  std::lock_guard lock(deadlineMutex_);
  return deadlines_.size();
}

void QtMainQueue::waitForNextDeadline() {
  std::optional<platform::Clock::MonoTime> next;
  {
    std::lock_guard lock(deadlineMutex_);
    if (!deadlines_.empty()) next = deadlines_.begin()->first;
  }
  if (!next) {
    deadlineTimer_->stop();
    return;
  }
  // Whole milliseconds, rounded up: the loop never wakes before the deadline.
  const auto wait = *next - std::chrono::steady_clock::now();
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(wait, wait.zero())).count();
  deadlineTimer_->start(int(std::min<long long>(ms, 24LL * 3600 * 1000)));
}

void QtMainQueue::runDue() {
  std::vector<platform::Clock::Fire> due;
  {
    std::lock_guard lock(deadlineMutex_);
    const auto now = std::chrono::steady_clock::now();
    while (!deadlines_.empty() && deadlines_.begin()->first <= now) {
      auto first = deadlines_.begin();
      due.push_back(std::move(first->second.second));
      ticketDeadlines_.erase(first->second.first);
      deadlines_.erase(first);
    }
  }
  for (auto& fire : due) fire();
  waitForNextDeadline();
}

}  // namespace uikit
