#pragma once

// Loads a URL over HTTP synchronously on the calling thread (a serial queue,
// never the main queue). Every load is bounded: a total time-out and a cap
// on the bytes of the body, so a slow or oversized answer cannot hold a
// shared queue or exhaust memory.
//
//   platform::HttpClient::Options options;
//   options.timeout = std::chrono::seconds(15);
//   auto result = platform::HttpClient::get("http://127.0.0.1:8080/x?a=1", options);
//   if (result.ok()) use(result.body);
//
// Only http and https URLs are loaded; redirects are not followed.

#include <chrono>
#include <cstddef>
#include <string>

namespace platform {

class HttpClient {
 public:
  struct Options {
    std::chrono::milliseconds timeout{15000};
    std::chrono::milliseconds connectTimeout{5000};
    std::size_t maxBytes = 4u * 1024u * 1024u;
  };

  enum class Failure {
    kNone,
    kInvalidUrl,
    kTimeout,
    kTooLarge,
    kNetwork,  // could not connect, reset, protocol error
  };

  struct Result {
    Failure failure = Failure::kNone;
    long status = 0;  // HTTP status when an answer came
    std::string body;
    std::string error;  // why the load failed

    // A complete answer with a 2xx status.
    bool ok() const { return failure == Failure::kNone && status >= 200 && status < 300; }
  };

  static Result get(const std::string& url, const Options& options);
  static Result get(const std::string& url) { return get(url, Options{}); }
};

}  // namespace platform
