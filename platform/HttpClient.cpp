#include "platform/HttpClient.h"

#include "platform/Log.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace platform {

namespace {

void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
  std::string* body;
  std::size_t maxBytes;
  bool overflowed = false;
};

size_t writeBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t bytes = size * count;
  if (sink->body->size() + bytes > sink->maxBytes) {
    sink->overflowed = true;
    return 0;  // aborts the transfer
  }
  sink->body->append(data, bytes);
  return bytes;
}

bool hasHttpScheme(const std::string& url) {
  auto startsWith = [&](const char* prefix) {
    const std::string p(prefix);
    if (url.size() < p.size()) return false;
    return std::equal(p.begin(), p.end(), url.begin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
  };
  return startsWith("http://") || startsWith("https://");
}

long toMillis(std::chrono::milliseconds ms) { return std::max<long>(1, static_cast<long>(ms.count())); }

}  // namespace

HttpClient::Result HttpClient::get(const std::string& url, const Options& options) {
  Result result;
  if (!hasHttpScheme(url)) {
    result.failure = Failure::kInvalidUrl;
    result.error = "not an http URL";
    return result;
  }
  initialiseCurlOnce();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) {
    result.failure = Failure::kNetwork;
    result.error = "curl_easy_init failed";
    return result;
  }
  CURL* h = curl.get();
  Sink sink{&result.body, options.maxBytes};
  char errorBuffer[CURL_ERROR_SIZE] = {0};

  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  // Worker threads: no signals for time-outs.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, toMillis(options.timeout));
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, toMillis(std::min(options.connectTimeout, options.timeout)));
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &writeBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");

  const CURLcode code = curl_easy_perform(h);
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
  if (code == CURLE_OK) return result;

  result.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
  if (sink.overflowed || code == CURLE_FILESIZE_EXCEEDED) {
    result.failure = Failure::kTooLarge;
    result.error = "answer larger than " + std::to_string(options.maxBytes) + " bytes";
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    result.failure = Failure::kTimeout;
  } else if (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL) {
    result.failure = Failure::kInvalidUrl;
  } else {
    result.failure = Failure::kNetwork;
  }
  result.body.clear();
  LOG_VERBOSE("http get failed ({}): {}", static_cast<int>(code), result.error);
  return result;
}

}  // namespace platform
