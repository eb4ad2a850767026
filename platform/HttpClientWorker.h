#pragma once

// The thread that runs asynchronous HTTP requests: one libcurl multi handle
// driving every transfer at once, so any number of slow answers costs one
// thread, a cancel is a removal from the multi handle rather than an
// interrupted blocking call, and shutting down is one join.
//
// HttpClient::start() uses the shared worker; a caller may run its own.
//
// Threads: start() and the calls' cancel() are safe from any thread; every
// libcurl handle lives on the worker thread only. Completions never run on
// the worker: they are queued on each call's queue.

#include "platform/HttpClient.h"

#include <cstddef>
#include <memory>

namespace platform {

class HttpClientWorker {
 public:
  // Starts the worker thread.
  HttpClientWorker();
  // stop().
  ~HttpClientWorker();
  HttpClientWorker(const HttpClientWorker&) = delete;
  HttpClientWorker& operator=(const HttpClientWorker&) = delete;

  // As HttpClient::start(), on this worker. Once the worker is stopping the
  // call comes back cancelled and nothing calls back.
  std::shared_ptr<HttpClient::Call> start(HttpClient::Request request, const HttpClient::Options& options,
                                          std::shared_ptr<TaskQueue> queue, HttpClient::Completion completion);

  // Drops every transfer without calling back, then joins the thread.
  // Later starts are refused. Idempotent; never call it from a completion
  // that the worker's own thread runs (none does: completions run on queues).
  void stop();

  // Transfers handed in and neither answered nor dropped yet.
  std::size_t pendingTransfers() const;

  // The worker behind HttpClient::start(), made on first use; null after
  // HttpClient::shutdown().
  static HttpClientWorker* shared();

 private:
  bool add(const std::shared_ptr<HttpClient::Call>& call);

  struct Impl;
  std::shared_ptr<Impl> impl_;  // shared with the calls' wake-up hooks
};

}  // namespace platform
