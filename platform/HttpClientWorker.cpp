/*
 * Runs many HTTP transfers at once on one thread around a libcurl multi handle. start() wraps a
 * request in a Call, and add() puts it on the incoming list and wakes the thread. run() then hands
 * it to the multi handle through begin(), and end() turns the finished transfer into a Result that
 * deliver() posts to the call's queue. The incoming list, the stop flag and the multi pointer are
 * shared under one mutex, while the active map belongs to the thread alone. stop() sets the flag,
 * wakes the thread and joins it; whatever is still under way goes unanswered.
 */
#include "platform/HttpClientWorker.h"

#include "platform/HttpClientTransfer.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/TaskQueue.h"

#include <curl/curl.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

namespace {
// Connections the worker opens at once; further transfers wait inside libcurl.
constexpr long kMaxConnections = 16;
// The longest the worker sleeps with nothing to do; libcurl's own timers
// and wake-ups cut it short.
constexpr int kIdlePollMs = 1000;
}  // namespace

struct HttpClientWorker::Impl {
  // Guarded by mutex.
  std::mutex mutex;
  std::vector<std::shared_ptr<HttpClient::Call>> incoming;
  bool stopping = false;
  CURLM* multi = nullptr;  // set to null under the mutex just before cleanup

  // Raised in add() and lowered once per call, whether it is refused, finished or cancelled. A
  // completion may still be waiting on its queue when this reads zero.
  std::atomic<std::size_t> pending{0};
  std::thread thread;

  // Worker thread only.
  struct Active {
    std::shared_ptr<HttpClient::Call> call;
    std::unique_ptr<HttpClientTransfer> transfer;
  };
  std::map<CURL*, Active> active;

  void wake() {
    std::lock_guard lock(mutex);
    if (multi) curl_multi_wakeup(multi);
  }

  void run() {
    CURLM* const m = multi;  // only this thread clears it
    for (;;) {
      std::vector<std::shared_ptr<HttpClient::Call>> added;
      {
        std::lock_guard lock(mutex);
        if (stopping) break;
        added.swap(incoming);
      }
      for (auto& call : added) begin(m, std::move(call));
      dropCancelled(m);
      int running = 0;
      curl_multi_perform(m, &running);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(m, &left)) {
        if (message->msg == CURLMSG_DONE) end(m, message->easy_handle, message->data.result);
      }
      // A wake-up sent since the last poll makes this one return at once, so a call added after
      // the swap above does not wait out the idle time.
      curl_multi_poll(m, nullptr, 0, kIdlePollMs, nullptr);
    }
    // Stopping: nothing calls back.
    for (auto& [handle, entry] : active) curl_multi_remove_handle(m, handle);
    active.clear();
    {
      std::lock_guard lock(mutex);
      incoming.clear();
      // From here on wake() finds null and leaves the handle alone, which is what lets the cleanup
      // below run outside the lock.
      multi = nullptr;
    }
    // add() cannot raise the count any more, since stopping was set under the mutex before the
    // loop ended.
    pending.store(0);
    curl_multi_cleanup(m);
  }

  // The result goes to the call's queue, which the call lets go of.
  static void deliver(std::shared_ptr<HttpClient::Call> call, HttpClient::Result result) {
    const auto queue = std::move(call->queue_);
    queue->async([call = std::move(call), result = std::move(result)] { call->complete(result); });
  }

  void begin(CURLM* m, std::shared_ptr<HttpClient::Call> call) {
    if (call->cancelled()) {
      --pending;
      return;
    }
    auto transfer = std::make_unique<HttpClientTransfer>(call->request_, call->options_);
    if (transfer->refusal()) {
      deliver(std::move(call), *transfer->refusal());
      --pending;
      return;
    }
    CURL* handle = transfer->handle();
    if (curl_multi_add_handle(m, handle) != CURLM_OK) {
      HttpClient::Result result;
      result.failure = HttpClient::Failure::kNetwork;
      result.error = "cannot start the transfer";
      deliver(std::move(call), std::move(result));
      --pending;
      return;
    }
    active.emplace(handle, Active{std::move(call), std::move(transfer)});
  }

  void end(CURLM* m, CURL* handle, CURLcode code) {
    const auto it = active.find(handle);
    if (it == active.end()) return;
    // The caller passed the code by value because removing the handle invalidates the libcurl
    // message it came from.
    curl_multi_remove_handle(m, handle);
    auto call = std::move(it->second.call);
    auto result = it->second.transfer->finish(code);
    active.erase(it);
    --pending;
    if (!call->cancelled()) deliver(std::move(call), std::move(result));
  }

  void dropCancelled(CURLM* m) {
    for (auto it = active.begin(); it != active.end();) {
      if (it->second.call->cancelled()) {
        curl_multi_remove_handle(m, it->first);
        it = active.erase(it);
        --pending;
      } else {
        ++it;
      }
    }
  }
};

HttpClientWorker::HttpClientWorker() : impl_(std::make_shared<Impl>()) {
  HttpClientTransfer::initialiseCurl();
  impl_->multi = curl_multi_init();
  if (!impl_->multi) {
    LOG_ERROR("http worker: curl_multi_init failed");
    // With stopping set, add() refuses each call and stop() finds no thread to join.
    impl_->stopping = true;
    return;
  }
  curl_multi_setopt(impl_->multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, kMaxConnections);
  impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
}

HttpClientWorker::~HttpClientWorker() { stop(); }

std::shared_ptr<HttpClient::Call> HttpClientWorker::start(HttpClient::Request request,
                                                         const HttpClient::Options& options,
                                                         std::shared_ptr<TaskQueue> queue,
                                                         HttpClient::Completion completion) {
  if (!queue) queue = mainQueue();
  // Plain new because the constructor is private: this class is a friend, std::make_shared is not.
  std::shared_ptr<HttpClient::Call> call(
      new HttpClient::Call(std::move(request), options, std::move(queue), std::move(completion)));
  if (!add(call)) {
    LOG_WARN("http request after shutdown dropped");
    call->cancel();
  }
  return call;
}

bool HttpClientWorker::add(const std::shared_ptr<HttpClient::Call>& call) {
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->stopping) return false;
    impl_->incoming.push_back(call);
    ++impl_->pending;
    // Weak: a call may outlive its worker.
    std::weak_ptr<Impl> weak = impl_;
    // The worker mutex is still held, so the thread cannot take the call off the list before its
    // hook is set. The lock order is worker mutex, then call mutex; the hook itself takes the
    // worker mutex, so it must not run while the call's mutex is held.
    std::lock_guard callLock(call->mutex_);
    call->wakeWorker_ = [weak] {
      if (auto impl = weak.lock()) impl->wake();
    };
    if (impl_->multi) curl_multi_wakeup(impl_->multi);
  }
  return true;
}

void HttpClientWorker::stop() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    if (impl_->multi) curl_multi_wakeup(impl_->multi);
  }
  if (impl_->thread.joinable()) {
    if (impl_->thread.get_id() == std::this_thread::get_id()) {
      LOG_ERROR("http worker: stop() called on its own thread");
      impl_->thread.detach();
      return;
    }
    impl_->thread.join();
  }
}

std::size_t HttpClientWorker::pendingTransfers() const { return impl_->pending.load(); }

}  // namespace platform
