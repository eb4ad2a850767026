#include "ui/uikit/QtMainQueue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include "platform/Log.h"

namespace uikit {

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace {
const QEvent::Type kRunOneTask = static_cast<QEvent::Type>(QEvent::registerEventType());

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
    if (e->type() != kRunOneTask) return QObject::event(e);
    owner_->runOne();
    return true;
  }

 private:
  QtMainQueue* owner_;
};

std::shared_ptr<QtMainQueue> QtMainQueue::create() { return std::shared_ptr<QtMainQueue>(new QtMainQueue); }

QtMainQueue::QtMainQueue() : receiver_(new Receiver(this)) {
  if (!QCoreApplication::instance()) LOG_ERROR("main queue made before the application; tasks will not run");
}

QtMainQueue::~QtMainQueue() {
  // Deleting the receiver discards its pending wake-ups, so none reaches a dead queue.
  if (isCurrent()) {
    delete receiver_;
  } else {
    LOG_ERROR("main queue destroyed off the GUI thread; its receiver is leaked");
  }
  std::deque<Task> dropped;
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

}  // namespace uikit
