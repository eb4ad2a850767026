#pragma once

// HTTP over libcurl, synchronous or asynchronous. Every request is bounded:
// a total and a connect time-out, a cap on the bytes of the answer, http and
// https only, and no redirect unless the options ask for it.
//
// Synchronous, on a serial queue (never the main queue):
//
//   platform::HttpClient::Options options;
//   options.timeout = std::chrono::seconds(15);
//   auto result = platform::HttpClient::get("http://127.0.0.1:8080/x?a=1", options);
//   if (result.ok()) use(result.body);
//
// Asynchronous, answered on a queue the caller names (screens: the main
// queue). Keep the handle to cancel; a cancelled request calls nothing back.
//
//   platform::HttpClient::Request request;
//   request.method = platform::HttpClient::Method::kPost;
//   request.url = base + "post-share";
//   request.contentType = "multipart/form-data; boundary=0xKhTmLbOuNdArY";
//   request.body = body;                          // laid out by the caller
//   request.headers = {{"Accept", "application/json"}};
//   call_ = platform::HttpClient::start(request, {}, platform::mainQueue(),
//                                       [this](const platform::HttpClient::Result& r) { ... });
//   ...
//   call_->cancel();   // on the main queue: the completion will not run, so a
//                      // screen that cancels when it goes may capture `this`
//
// The URL's query and the body are sent exactly as given: the caller escapes
// what needs escaping. Content-Type and Content-Length come from contentType
// and the body, never from the headers. Completions get a Result: ok() for a
// whole 2xx answer, else a failure or the status to look at.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class TaskQueue;

class HttpClient {
 public:
  enum class Method { kGet, kPost };

  struct Request {
    Method method = Method::kGet;
    std::string url;
    // Sent in this order, e.g. {"Accept", "application/json"}. Names and
    // values may not hold CR, LF or NUL.
    std::vector<std::pair<std::string, std::string>> headers;
    // POST only: the body as built by the caller (any bytes) and its type,
    // e.g. "application/x-www-form-urlencoded" or
    // "multipart/form-data; boundary=...". Without a type none is sent.
    std::string body;
    std::string contentType;
  };

  struct Options {
    std::chrono::milliseconds timeout{15000};  // the whole exchange
    std::chrono::milliseconds connectTimeout{5000};
    std::size_t maxBytes = 4u * 1024u * 1024u;  // of the answer's body
    bool followRedirects = false;
    long maxRedirects = 5;  // when following; http and https targets only
  };

  enum class Failure {
    kNone,
    kInvalidUrl,      // not an http or https URL, or malformed
    kTimeout,         // the total or the connect time-out passed
    kTooLarge,        // the answer's body is larger than maxBytes
    kNetwork,         // could not connect, reset, protocol error
    kInvalidRequest,  // a header or content type the request may not carry
  };

  struct Result {
    Failure failure = Failure::kNone;
    long status = 0;  // HTTP status when an answer came
    std::string body;
    std::string error;  // why the load failed

    // A complete answer with a 2xx status.
    bool ok() const { return failure == Failure::kNone && status >= 200 && status < 300; }
  };

  using Completion = std::function<void(const Result&)>;

  // One asynchronous request. Its completion runs at most once, on the
  // queue named at the start.
  class Call {
   public:
    // After cancel() the completion never starts. Called on the completion
    // queue this is exact: a completion already queued there is dropped. From
    // another thread, a completion that is running at that moment finishes.
    // What the completion captured is released by the time this returns,
    // unless the completion is already queued or running. Safe from any
    // thread, repeatable.
    void cancel();
    bool cancelled() const { return cancelled_.load(); }

    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

   private:
    friend class HttpClient;
    friend class HttpClientWorker;
    Call(Request request, Options options, std::shared_ptr<TaskQueue> queue, Completion completion);
    // On the completion queue: runs the completion unless cancelled.
    void complete(const Result& result);

    const Request request_;
    const Options options_;
    // Taken by the worker as it hands the result over, so a queue that never
    // runs that task (one nobody pumps any more) does not hold itself alive
    // through it.
    std::shared_ptr<TaskQueue> queue_;
    std::mutex mutex_;
    Completion completion_;
    std::function<void()> wakeWorker_;  // so a cancelled transfer is dropped at once
    std::atomic<bool> cancelled_{false};
  };

  // Blocks the calling thread until the exchange ends.
  static Result perform(const Request& request, const Options& options);
  static Result get(const std::string& url, const Options& options);
  static Result get(const std::string& url) { return get(url, Options{}); }
  static Result post(const std::string& url, std::string contentType, std::string body, const Options& options);

  // Starts `request` on the shared HTTP worker and returns at once; the
  // completion runs on `queue` (the main queue when null). After shutdown()
  // nothing starts and nothing calls back.
  static std::shared_ptr<Call> start(Request request, const Options& options, std::shared_ptr<TaskQueue> queue,
                                     Completion completion);

  // Stops the shared worker: transfers under way are dropped without calling
  // back, the worker thread is joined, and later starts do nothing. Call it
  // once at shutdown, from any thread other than the worker, before statics
  // are destroyed. Idempotent.
  static void shutdown();
};

}  // namespace platform
