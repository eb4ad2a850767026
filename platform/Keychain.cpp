// The keychain's requests run one at a time on a thread of their own (a slow
// keyring must not hold a worker that session queues share); each answer is
// handed to the main queue, where a time-out on the platform clock may have
// answered first. The time-out also cancels the store's call, so the thread
// does not stay stuck behind a hanging service.

#include "platform/Keychain.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/Timer.h"

namespace platform {

namespace {

class Worker {
 public:
  static Worker& instance() {
    // Lives for the process; its thread waits for work until exit.
    static Worker* worker = new Worker;
    return *worker;
  }

  void post(std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_all();
  }

 private:
  Worker() : thread_([this] { run(); }) { thread_.detach(); }

  void run() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return !tasks_.empty(); });
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
      task = nullptr;
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::thread thread_;
};

// One request: answered once on the main queue, by the store or the time-out.
template <class Result>
struct Request : std::enable_shared_from_this<Request<Result>> {
  std::function<void(Result)> done;
  Result fallback;
  std::shared_ptr<KeychainStore::Cancellation> cancellation;
  bool answered = false;  // main queue only
  Timer timeout;          // main queue only

  void answer(Result result) {
    if (answered) return;
    answered = true;
    timeout.cancel();
    if (done) done(std::move(result));
  }

  // Arms the time-out on the main queue, runs `work` on the keychain thread.
  void start(std::shared_ptr<KeychainStore> store, double seconds,
             std::function<Result(KeychainStore&, KeychainStore::Cancellation*)> work, const char* what) {
    auto self = this->shared_from_this();
    auto main = mainQueue();
    cancellation = store->makeCancellation();
    main->async([self, main, seconds, what] {
      std::weak_ptr<Request> weak = self;
      self->timeout = Timer::oneShot(main, Seconds(seconds), [weak, what] {
        auto request = weak.lock();
        if (!request || request->answered) return;
        LOG_WARN("keychain {}: no answer in time", what);
        if (request->cancellation) request->cancellation->cancel();
        request->answer(request->fallback);
      });
    });
    Worker::instance().post([self, main, store, work = std::move(work)] {
      Result result = work(*store, self->cancellation.get());
      main->async([self, result = std::move(result)]() mutable { self->answer(std::move(result)); });
    });
  }
};

}  // namespace

Keychain::Keychain(std::shared_ptr<KeychainStore> store, double timeoutSeconds)
    : store_(store ? std::move(store) : makeSecretServiceStore()),
      timeout_(timeoutSeconds > 0 ? timeoutSeconds : kDefaultTimeoutSeconds) {}

void Keychain::passwordForService(const std::string& service, const std::string& account, PasswordCallback done) const {
  auto request = std::make_shared<Request<std::optional<std::string>>>();
  request->done = std::move(done);
  request->start(
      store_, timeout_,
      [service, account](KeychainStore& store, KeychainStore::Cancellation* c) {
        return store.password(service, account, c);
      },
      "read");
}

void Keychain::setPassword(const std::string& service, const std::string& account, const std::string& password,
                           DoneCallback done) const {
  auto request = std::make_shared<Request<bool>>();
  request->done = std::move(done);
  request->fallback = false;
  request->start(
      store_, timeout_,
      [service, account, password](KeychainStore& store, KeychainStore::Cancellation* c) {
        std::string error;
        const bool ok = store.setPassword(service, account, password, c, &error);
        // The account name only: never the password.
        if (!ok) LOG_ERROR("keychain: could not store the password of '{}' under '{}': {}", account, service, error);
        return ok;
      },
      "write");
}

void Keychain::deletePassword(const std::string& service, const std::string& account, DoneCallback done) const {
  auto request = std::make_shared<Request<bool>>();
  request->done = std::move(done);
  request->fallback = false;
  request->start(
      store_, timeout_,
      [service, account](KeychainStore& store, KeychainStore::Cancellation* c) {
        std::string error;
        const bool ok = store.deletePassword(service, account, c, &error);
        if (!ok) LOG_ERROR("keychain: could not delete the password of '{}' under '{}': {}", account, service, error);
        return ok;
      },
      "delete");
}

}  // namespace platform
