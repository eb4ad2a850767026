#pragma once

// One HTTP exchange as libcurl runs it, shared by the synchronous calls and
// the worker: the request checked and turned into an easy handle, the answer
// gathered under its cap, and libcurl's outcome turned into a Result.
// Internal to HttpClient; lives on one thread.

#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

class HttpClientTransfer {
 public:
  HttpClientTransfer(const HttpClient::Request& request, const HttpClient::Options& options);
  ~HttpClientTransfer();
  HttpClientTransfer(const HttpClientTransfer&) = delete;
  HttpClientTransfer& operator=(const HttpClientTransfer&) = delete;

  // The result to report at once when the request was refused before any
  // network work (bad URL, bad header, no handle); then handle() is null.
  const std::optional<HttpClient::Result>& refusal() const { return refusal_; }
  CURL* handle() const { return curl_; }

  // libcurl's global set-up, once per process, before any handle is made.
  static void initialiseCurl();

  // The result once libcurl has ended the exchange with `code`.
  HttpClient::Result finish(CURLcode code);

 private:
  static std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user);
  void refuse(HttpClient::Failure failure, std::string why);

  CURL* curl_ = nullptr;
  curl_slist* headers_ = nullptr;
  std::string body_;
  std::size_t maxBytes_;
  bool overflowed_ = false;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
  std::optional<HttpClient::Result> refusal_;
};

}  // namespace platform
